/*
 * Turns a list of course sections (straights, bends, ramps, ladders) into a line to run along and
 * a track of boxes under it. The codecs at the end read and check the sections; prepare() then
 * writes the line's points and the zone events to the SplineCourse on the same object, and
 * onCreate() builds the boxes as child objects. Both walk the sections through advance(), the one
 * place that knows their shapes, so line and track agree. Distances are measured as run, the
 * length along the ground, so a ramp's rise adds nothing to them.
 */
#include "race/CourseBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <glm/gtc/constants.hpp>

#include "platform/core/JsonText.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/spline/SplineCourse.h"
#include "race/CourseLine.h"
#include "race/CoursePlace.h"

namespace race {

namespace {

using Kind = CourseSection::Kind;
using Zone = CourseSection::Zone;

// Both the reader and the writer of scene files go through this table, so a new kind needs a row
// here as well as its shape in runOf() and advance().
constexpr std::array<std::pair<const char*, Kind>, 6> kKinds{{{"straight", Kind::Straight},
                                                              {"left", Kind::Left},
                                                              {"right", Kind::Right},
                                                              {"up", Kind::Up},
                                                              {"down", Kind::Down},
                                                              {"ladder", Kind::Ladder}}};
// These names also serve as section kinds, meaning a straight stretch with that zone. Zone::None
// has no row: zoneName() gives "" for it and the writer leaves the key out.
constexpr std::array<std::pair<const char*, Zone>, 5> kZones{{{"water", Zone::Water},
                                                              {"crawl", Zone::Crawl},
                                                              {"crouch", Zone::Crouch},
                                                              {"jump", Zone::Jump},
                                                              {"slow", Zone::Slow}}};

}  // namespace

const char* kindName(Kind kind) noexcept {
    for (const auto& [text, value] : kKinds)
        if (kind == value) return text;
    return "";
}

const char* zoneName(Zone zone) noexcept {
    for (const auto& [text, value] : kZones)
        if (zone == value) return text;
    return "";
}

namespace {

// The climb of a ladder: flat to its foot, up its face, and onto the landing.
constexpr float kLadderFoot = 1.0f;
// A ladder takes this much run whatever its rise: foot at 1, top reached at 1.4, level to 3.
// buildSection() places the ladder's boxes with plain numbers that fit these, so change them
// together.
constexpr float kLadderRun = 3.0f;
// Spline points and track pieces are this far apart at most.
constexpr float kPointStep = 5.0f;
constexpr float kPieceStep = 4.0f;
// Pieces overlap a little so that curves show no seams.
constexpr float kOverlap = 0.3f;

// Heading is in radians from +Z towards +X: 0 gives (0, 0, 1) and a quarter turn gives (1, 0, 0).
// Growing headings therefore turn right.
glm::vec3 forwardOf(float heading) { return {std::sin(heading), 0.0f, std::cos(heading)}; }

/// The section's run along the ground: what its samples are spread over.
float runOf(const CourseSection& s) {
    switch (s.kind) {
        case Kind::Left:
        // Arc length of the centre line: 90 degrees at radius 20 is a run of about 31.4. A
        // "length" given to a bend has no effect.
        case Kind::Right: return s.radius * glm::radians(s.angle);
        case Kind::Ladder: return kLadderRun;
        default: return s.length;
    }
}

/// Where a section that starts at `start` has got to after `s` units of its run.
CourseBuilder::Station advance(const CourseBuilder::Station& start, const CourseSection& sec, float s) {
    CourseBuilder::Station at = start;
    // Position and heading carry on from the start, but slope belongs to a single point: only the
    // ramp case below sets it again.
    at.slope = 0.0f;
    const glm::vec3 forward = forwardOf(start.heading);
    switch (sec.kind) {
        case Kind::Left:
        case Kind::Right: {
            const float sign = sec.kind == Kind::Right ? 1.0f : -1.0f;
            // The position is the forward vector integrated along the arc. A right bend of radius
            // 10 from heading 0 has, after a quarter turn, moved by (10, 0, 10) and faces +X; a
            // left one ends at (-10, 0, 10).
            const float h = start.heading + sign * s / sec.radius;
            at.position += sign * sec.radius *
                           glm::vec3(std::cos(start.heading) - std::cos(h), 0.0f, std::sin(h) - std::sin(start.heading));
            at.heading = h;
            return at;
        }
        case Kind::Up:
        case Kind::Down: {
            const float rise = sec.kind == Kind::Up ? sec.rise : -sec.rise;
            // The height follows the smoothstep 3u^2 - 2u^3, which is level at both ends, so a
            // ramp joins its neighbours without a kink.
            const float u = std::clamp(s / sec.length, 0.0f, 1.0f);
            at.position += forward * s + glm::vec3(0.0f, rise * u * u * (3.0f - 2.0f * u), 0.0f);
            // Derivative of the height by run. A rise of 4 over a length of 20 is at height 2
            // halfway, with slope 4 * 6 * 0.25 / 20 = 0.3.
            at.slope = rise * 6.0f * u * (1.0f - u) / sec.length;
            return at;
        }
        case Kind::Ladder: {
            // Flat to the foot, up the face in 0.4 units of run, then level.
            float up = 0.0f;
            // With a rise of 6, s = 1.2 is halfway up at height 3, and from s = 1.4 on the height
            // stays 6. The line still moves forward while it climbs, so its points never stack
            // vertically. The 0.4 is also in the stops of sample().
            if (s > kLadderFoot) up = std::min(1.0f, (s - kLadderFoot) / 0.4f) * sec.rise;
            at.position += forward * s + glm::vec3(0.0f, up, 0.0f);
            return at;
        }
        default: {
            // A straight stretch may drift sideways by `offset` along a smooth S.
            const float u = std::clamp(s / sec.length, 0.0f, 1.0f);
            const glm::vec3 right{std::cos(start.heading), 0.0f, -std::sin(start.heading)};
            at.position += forward * s + right * (sec.offset * u * u * (3.0f - 2.0f * u));
            // The drift turns the heading by the angle of its sideways slope. That slope is 0 at u
            // = 1, so the next section starts with the heading this one started with, only shifted
            // sideways.
            at.heading += std::atan(sec.offset * 6.0f * u * (1.0f - u) / sec.length);
            return at;
        }
    }
}

/// What a section's number may be: lowest (or above it, when the lowest is
/// not allowed) to highest, and how a message states it.
struct Bound {
    // The key finds the row, and the range text goes into the message as it stands, so it must be
    // kept in step with the numbers.
    const char* key;
    double lowest;
    bool lowestAllowed;
    double highest;
    const char* range;
};
constexpr std::array<Bound, 5> kBounds{{{"length", 1, true, 2000, "1 to 2,000 metres"},
                                        {"radius", 5, true, 2000, "5 to 2,000 metres"},
                                        {"angle", 0, false, 180, "above 0 and at most 180 degrees; split a longer turn"},
                                        {"rise", 0, true, 100, "0 to 100 metres"},
                                        {"offset", -100, true, 100, "-100 to 100 metres"}}};

// Returns an error message, or nothing on success. A missing key is a success that leaves `out` as
// it was, so the caller decides which numbers are required. The key must have a row in kBounds,
// because the row found is used without a check.
std::optional<std::string> readNumber(const engine::Json& j, const char* key, float& out) {
    const auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    const Bound* bound = nullptr;
    for (const Bound& b : kBounds)
        if (std::string_view(b.key) == key) bound = &b;
    // The 0.0 for a non-number only fills the variable; the test below refuses it by its type,
    // even where 0 is in range.
    const double value = it->is_number() ? it->get<double>() : 0.0;
    const bool fits = it->is_number() && (bound->lowestAllowed ? value >= bound->lowest : value > bound->lowest) &&
                      value <= bound->highest;
    if (!fits) return std::string("\"") + key + "\" must be " + bound->range + ", got " + engine::jsonPreview(*it);
    out = static_cast<float>(value);
    return std::nullopt;
}

}  // namespace

// --- load time --------------------------------------------------------------------

engine::SplineCourse* CourseBuilder::course() const { return object().getComponent<engine::SplineCourse>(); }

// Returns the course start, then stops through every section up to and including its end, so the
// end of one section is also the start of the next. Each sample carries the run from the course
// start and its section's index; the very first one counts as section 0.
std::vector<CourseBuilder::Sample> CourseBuilder::sample(float step) const {
    std::vector<Sample> out;
    Station at;
    float distance = 0.0f;
    out.push_back({at, 0.0f, 0});
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const CourseSection& sec = sections[i];
        const float run = runOf(sec);
        std::vector<float> stops;
        if (sec.kind == Kind::Ladder) {
            // A ladder ignores `step`: even spacing could miss the foot or the top and cut the
            // corners of the climb. These stops are the foot, half height, the top and the end.
            stops = {kLadderFoot, kLadderFoot + 0.2f, kLadderFoot + 0.4f, kLadderRun};
        } else {
            // Rounding up keeps the spacing at or below `step` and equal within the section: a run
            // of 31.4 with step 4 gives 8 stops about 3.93 apart. A huge step gives just the
            // section's end, which validate() uses.
            const int n = std::max(1, static_cast<int>(std::ceil(run / step)));
            for (int j = 1; j <= n; ++j) stops.push_back(run * static_cast<float>(j) / static_cast<float>(n));
        }
        // Each stop is worked out from the section's start, not from the stop before, so rounding
        // does not build up within a section.
        for (float s : stops) out.push_back({advance(at, sec, s), distance + s, i});
        at = advance(at, sec, run);
        distance += run;
    }
    return out;
}

// The line lies runnerHeight below the stations, whereas the track's boxes are placed from the
// stations themselves. prepare() shifts its event points by the same amount, so that they fall on
// the line.
std::vector<glm::vec3> CourseBuilder::linePoints() const {
    std::vector<glm::vec3> points;
    const glm::vec3 line{0.0f, -runnerHeight, 0.0f};
    for (const Sample& s : sample(kPointStep)) points.push_back(s.at.position + line);
    return points;
}

// One station per section, in order; the end of the last section is not included.
std::vector<CourseBuilder::Station> CourseBuilder::sectionStarts() const {
    std::vector<Station> starts;
    Station at;
    for (const CourseSection& sec : sections) {
        starts.push_back(at);
        at = advance(at, sec, runOf(sec));
    }
    return starts;
}

// Finds a section by its name or by its number counted from 1, and returns its index from 0: "3"
// gives 2. Names are tried first, so a section named "3" wins over the third one, and the first of
// two equal names is taken.
std::optional<std::size_t> CourseBuilder::sectionNamed(std::string_view name, std::string& error) const {
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (sections[i].name == name) return i;
    std::size_t number = 0;
    // At most five digits, so std::stoul cannot overflow. Other text leaves the number at 0, which
    // the range test below refuses along with a typed "0".
    const bool digits = !name.empty() && name.size() < 6 &&
                        std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) number = static_cast<std::size_t>(std::stoul(std::string(name)));
    if (number >= 1 && number <= sections.size()) return number - 1;
    std::string named;
    for (const CourseSection& sec : sections)
        if (!sec.name.empty()) named += (named.empty() ? "" : ", ") + engine::quotedPreview(sec.name);
    error = "no section " + engine::quotedPreview(name) + ": the course has sections 1 to " +
            std::to_string(sections.size()) + (named.empty() ? ", none named" : ", named " + named);
    return std::nullopt;
}

// Fills the SplineCourse from the sections; without sections the course is left as it is. It is
// meant to run once: a second call would find the points of the first and refuse them as given
// twice.
std::optional<engine::FieldError> CourseBuilder::prepare() {
    if (sections.empty()) return std::nullopt;
    engine::SplineCourse* target = course();
    if (target == nullptr) return engine::FieldError{"sections", "a course built from sections needs a SplineCourse on its object"};
    if (!target->points.empty())
        return engine::FieldError{"sections", "the course's points come from its sections: give one or the other"};
    target->points = linePoints();
    const glm::vec3 line{0.0f, -runnerHeight, 0.0f};

    // Zone events sit at the points where zones begin and end; "near" points
    // are world points, so they follow the course wherever this object stands.
    const glm::mat4 toWorld = object().localToWorld();
    // Adds an event at a station, lowered onto the course line. Callers finish with the returned
    // reference before they add the next event.
    auto addEvent = [&](const Station& at, std::vector<std::string> operations) -> engine::CourseEvent& {
        engine::CourseEvent event;
        event.near = glm::vec3(toWorld * glm::vec4(at.position + line, 1.0f));
        event.operations = std::move(operations);
        return target->events.emplace_back(std::move(event));
    };
    // An event by metres into its section sits that far along the course
    // line from where the section starts on it.
    std::optional<CourseLine> metred;
    // `start` and `index` move along together through the loop, and `start` begins as the same
    // default Station that sample() and sectionStarts() begin from.
    std::size_t index = 0;
    Station start;
    for (const CourseSection& sec : sections) {
        const float run = runOf(sec);
        const Station end = advance(start, sec, run);
        // A zone's effect is switched on by an event at its start and off by one at its end, so
        // the two lists of a zone belong together.
        switch (sec.zone) {
            case Zone::Crawl:
                addEvent(start, {"CrawlEnter", "CrawlMethodStart"});
                addEvent(end, {"CrawlExit", "CrawlMethodEnd"});
                break;
            case Zone::Crouch:
                addEvent(start, {"CrouchStartMethod"});
                addEvent(end, {"CrouchEndMethod"});
                break;
            case Zone::Jump:
                addEvent(start, {"JumpMethod", "JumpStartAnim"});
                addEvent(end, {"JumpExitMethod"});
                break;
            case Zone::Slow:
                addEvent(start, {"SlowDown", "animSpeed"});
                addEvent(end, {"SpeedUp", "animSlow"});
                break;
            default: break;  // water works by its trigger volumes
        }
        if (sec.kind == Kind::Ladder) {
            // Half a unit in is on the flat before the foot, and 2.5 is on the landing, beyond the
            // end of the climb at 1.4.
            addEvent(advance(start, sec, kLadderFoot * 0.5f), {"LadderStart"});
            addEvent(advance(start, sec, kLadderRun - 0.5f), {"LadderExit"});
        }
        for (const CourseSection::Event& e : sec.events) {
            if (!e.metres) {
                // `at` is a fraction of the run: 0.25 of a section with a run of 40 is 10 units
                // in.
                addEvent(advance(start, sec, static_cast<float>(e.at) * run), e.operations).object = e.object;
                continue;
            }
            std::string error;
            // Made at the first event that is given in metres and kept for the sections after it,
            // so a course without such events never builds it.
            if (!metred) metred = CourseLine::of(object(), error);
            if (!metred) return engine::FieldError{"sections", error};
            engine::CourseEvent& event = addEvent(start, e.operations);
            // addEvent() has set a point near the section's start; it is cleared so that the
            // metres alone place the event.
            event.near.reset();
            event.metres = metred->sectionStart(index) + *e.metres;
            event.object = e.object;
        }
        start = end;
        ++index;
    }
    return std::nullopt;
}

// Without sections nothing is checked, the width included.
std::optional<engine::FieldError> CourseBuilder::validate() const {
    if (sections.empty()) return std::nullopt;
    if (!(width > 0.0f)) return engine::FieldError{"width", "the track needs a width above 0"};
    // With so large a step, sample() gives hardly more than the section ends, and the last one
    // holds the final heading.
    const float heading = sample(1e9f).back().at.heading;
    const float turns = heading / glm::two_pi<float>();
    // Whole turns are taken off by rounding to the nearest one, so a full loop passes. Bends that
    // add up to 350 degrees are 0.972 turns, which is 10 degrees short and gives -10. Half a
    // degree either way is accepted.
    const float off = glm::degrees((turns - std::round(turns)) * glm::two_pi<float>());
    if (std::fabs(off) > 0.5f)
        return engine::FieldError{"sections", "the last section ends " + std::to_string(static_cast<int>(std::lround(off))) +
                                                  " degrees off +Z: the push arena after it pushes along +Z, so turn the course back"};
    return std::nullopt;
}

// --- when the scene starts --------------------------------------------------------

void CourseBuilder::onCreate() {
    // The flag makes sure the boxes are built once. No sections means that the course's points
    // were not made here, and then there is no track to build.
    if (built_ || sections.empty()) return;
    built_ = true;
    buildPieces();
}

void CourseBuilder::buildPieces() {
    // Every piece takes these classes: look them up once, not by name per piece.
    const engine::TypeRegistry& registry = world().registry();
    // piece() uses both types without a check, so they must be set before the first section is
    // built.
    boxType_ = registry.find("BoxCollider");
    meshType_ = registry.find("MeshRenderer");
    const std::vector<Sample> samples = sample(kPieceStep);
    for (std::size_t i = 0; i < sections.size(); ++i) buildSection(i, samples);
}

void CourseBuilder::buildSection(std::size_t index, const std::vector<Sample>& samples) {
    const CourseSection& sec = sections[index];
    const float half = width * 0.5f;
    // The section's samples, with the one it starts from.
    std::vector<const Sample*> own;
    // The search starts at 1 because sample 0 is the bare course start, and so that k - 1 is
    // valid. The sample before a section's first one is the end of the section before it, which is
    // where this one starts.
    for (std::size_t k = 1; k < samples.size(); ++k) {
        if (samples[k].section != index) continue;
        if (own.empty()) own.push_back(&samples[k - 1]);
        own.push_back(&samples[k]);
    }
    if (own.size() < 2) return;
    const Station& start = own.front()->at;
    const std::string tag = "Section" + std::to_string(index);

    if (sec.kind == Kind::Ladder) {
        // Offsets are from the section's start: x right, y up, z forward. The riser fills z from 2
        // to 4 and its top is level with the landing: with a rise of 6 it is 7 high around y =
        // 2.5, from -1 to 6. The ladder is a thin plate that ends at the riser's face and has no
        // collider.
        piece(tag + "Ground", start, {0, -0.5f, 1.0f}, {width, 1, 2 + kOverlap}, kTrackMaterial, true);
        piece(tag + "Ladder", start, {0, sec.rise * 0.5f, 1.95f}, {8, sec.rise, 0.1f}, "Ladder", false);
        piece(tag + "Riser", start, {0, (sec.rise - 1.0f) * 0.5f, 3.0f}, {width, sec.rise + 1.0f, 2}, kTrackMaterial, true);
        return;
    }
    // One set of boxes for each pair of neighbouring samples, laid straight along the direction at
    // the middle of the pair.
    for (std::size_t k = 1; k < own.size(); ++k) {
        const float a = own[k - 1]->distance;
        const float len = own[k]->distance - a;
        // Sample distances count from the course start but advance() wants run within the section:
        // for samples at 104 and 108 in a section that starts at 100, the middle is 6.
        const Station mid = advance(start, sec, a + len * 0.5f - own.front()->distance);
        // A box has to cover the slope, not just the run: at slope 0.75 the factor is 1.25, so a
        // run of 4 needs 5 units, plus the overlap.
        const float along = std::sqrt(1.0f + mid.slope * mid.slope);  // slope length over run
        const glm::vec3 size{width, 1, len * along + kOverlap};
        const std::string n = tag + "_" + std::to_string(k);
        if (sec.zone == Zone::Water) {
            // The pool floor's top is 1.2 below track level and the water's surface 0.3 below it.
            // The water has no collider, so only the floor carries anything.
            piece(n + "PoolFloor", mid, {0, -1.7f, 0}, size, "Wall", true);
            piece(n + "Water", mid, {0, -0.35f, 0}, {width, 0.1f, size.z}, "Water", false);
        } else {
            // The box is 1 high and sunk by half of that, so its top lies at the station's height.
            piece(n + "Ground", mid, {0, -0.5f, 0}, size, kTrackMaterial, true);
        }
        if (edges) {
            // Each edge is 0.4 wide and its centre lies 0.2 outside the track, so the inner face
            // meets the track's border and takes none of its width.
            piece(n + "EdgeLeft", mid, {-half - 0.2f, 0.15f, 0}, {0.4f, 0.3f, size.z}, "Wall", false);
            piece(n + "EdgeRight", mid, {half + 0.2f, 0.15f, 0}, {0.4f, 0.3f, size.z}, "Wall", false);
        }
        if (sec.zone == Zone::Crawl) {
            piece(n + "TunnelLeft", mid, {-half - 0.2f, 1, 0}, {0.4f, 2, size.z}, "Wall", false);
            piece(n + "TunnelRight", mid, {half + 0.2f, 1, 0}, {0.4f, 2, size.z}, "Wall", false);
            // The roof rests on the walls at height 2, and the extra 0.8 of width covers both
            // walls, 0.4 each.
            piece(n + "TunnelRoof", mid, {0, 2.2f, 0}, {width + 0.8f, 0.4f, size.z}, "Wall", false);
        } else if (sec.zone == Zone::Slow) {
            // The belt's top is 0.045 above the ground, enough to show over it; it has no
            // collider.
            piece(n + "SlowBelt", mid, {0, 0.02f, 0}, {width, 0.05f, size.z}, "Water", false);
        }
    }
    const float run = runOf(sec);
    if (sec.zone == Zone::Water) {
        // Trigger volumes without a material, so they are not drawn; their tags tell entry from
        // exit. The entry box is 1 long and centred 0.5 in, so it begins at the section's start;
        // the minimum keeps its centre inside a run shorter than that.
        piece(tag + "WaterIn", advance(start, sec, std::min(0.5f, run)), {0, 0.5f, 0}, {width, 3, 1}, nullptr, false, true)
            .setTag("swim");
        piece(tag + "WaterOut", advance(start, sec, run), {0, 0.5f, 0}, {width, 3, 1}, nullptr, false, true).setTag("run");
    } else if (sec.zone == Zone::Crouch) {
        // Bars stand at 3, 8, 13 and so on, short of the end: a run of 12 gets two, and one of 3
        // or less gets none. The 5 unit steps keep the whole numbers in their names distinct.
        for (float s = 3.0f; s < run; s += 5.0f)
            piece(tag + "CrouchBar" + std::to_string(static_cast<int>(s)), advance(start, sec, s), {0, 1.6f, 0},
                  {width, 0.3f, 0.3f}, "Wall", false);
    }
}

// Makes one box as a child of this object, so the track follows the object's transform. `solid` or
// `trigger` adds a collider, a material adds a cube to draw, and a piece may have just one of
// them.
engine::Object& CourseBuilder::piece(const std::string& name, const Station& at, glm::vec3 offset, glm::vec3 size,
                                     const char* material, bool solid, bool trigger) {
    engine::Object& made = world().createObject(name, &object());
    // The slope tilts the box along a ramp. The offset below is turned by the same rotation, so an
    // edge or a roof keeps its place relative to the tilted ground.
    const glm::vec3 forward = glm::normalize(forwardOf(at.heading) + glm::vec3(0.0f, at.slope, 0.0f));
    const glm::quat turn = engine::lookRotation(forward);
    made.setLocalPosition(at.position + turn * offset);
    made.setLocalRotation(turn);
    made.setLocalScale(size);
    if (solid || trigger) {
        auto component = boxType_->create();
        // The casts here and below rely on the type names looked up in buildPieces(); a different
        // name there needs a different cast.
        static_cast<engine::Collider&>(*component).isTrigger = trigger;
        made.addComponent(std::move(component));
    }
    if (material != nullptr) {
        auto component = meshType_->create();
        auto& renderer = static_cast<engine::MeshRenderer&>(*component);
        renderer.mesh = engine::MeshPrimitive::Cube;
        renderer.materialName = material;
        made.addComponent(std::move(component));
    }
    return made;
}

}  // namespace race

// --- scene files ------------------------------------------------------------------

std::optional<std::string> engine::FieldCodec<race::CourseSection>::read(race::CourseSection& out, const Json& j,
                                                                          LoadContext& ctx) {
    using race::CourseSection;
    if (!j.is_object()) return detail::expected("a section {\"kind\": ..., \"length\": ...}", j);
    // Unknown keys are refused, so a misspelt optional key is reported instead of being silently
    // ignored.
    for (const auto& [key, value] : j.items())
        if (key != "kind" && key != "length" && key != "angle" && key != "radius" && key != "rise" && key != "zone" &&
            key != "events" && key != "offset" && key != "name")
            return "unknown section key " + engine::quotedPreview(key);
    const auto kind = j.find("kind");
    if (kind == j.end() || !kind->is_string()) return "a section needs a \"kind\" name";
    const std::string name = kind->get<std::string>();
    bool known = false;
    for (const auto& [text, value] : race::kKinds)
        if (name == text) out.kind = value, known = true;
    // A zone's name as the kind is short for a straight stretch: {"kind": "water", "length": 20}.
    // A separate "zone" key is read afterwards and replaces the zone set here.
    for (const auto& [text, value] : race::kZones)
        if (name == text) out.kind = CourseSection::Kind::Straight, out.zone = value, known = true;
    if (!known)
        return "unknown section kind " + engine::quotedPreview(name) +
               " (straight, left, right, up, down, ladder, water, crawl, crouch, jump, slow)";
    if (const auto zone = j.find("zone"); zone != j.end()) {
        known = false;
        if (zone->is_string())
            for (const auto& [text, value] : race::kZones)
                if (zone->get<std::string>() == text) out.zone = value, known = true;
        if (!known) return "\"zone\" must be one of water, crawl, crouch, jump, slow";
    }
    for (const auto& [key, field] : {std::pair{"length", &out.length}, std::pair{"angle", &out.angle},
                                     std::pair{"radius", &out.radius}, std::pair{"rise", &out.rise},
                                     std::pair{"offset", &out.offset}})
        if (auto e = race::readNumber(j, key, *field)) return e;
    using K = CourseSection::Kind;
    // advance() applies the offset to straight stretches only; elsewhere it would be accepted and
    // do nothing.
    if (out.offset != 0.0f && out.kind != K::Straight)
        return "only a straight stretch (or a zone) drifts sideways by an \"offset\"";
    const bool bends = out.kind == K::Left || out.kind == K::Right;
    // Bends get their run from radius and angle, and a ladder's is fixed. The other kinds divide
    // by their length in advance(), so the file must state it.
    if (!bends && out.kind != K::Ladder && !j.contains("length")) return "a " + engine::quotedPreview(name) + " section needs a \"length\"";
    // The general bounds allow a rise of 0, but a ramp or ladder that does not climb is refused
    // here.
    if ((out.kind == K::Up || out.kind == K::Down || out.kind == K::Ladder) && !(out.rise > 0.0f))
        return "a " + engine::quotedPreview(name) + " section needs a \"rise\" above 0";
    // buildSection() returns after the ladder's own boxes, before it gets to zones, so a zone here
    // would get events but no track pieces.
    if (out.kind == K::Ladder && out.zone != CourseSection::Zone::None) return "a ladder holds no other zone";
    if (const auto label = j.find("name"); label != j.end()) {
        if (!label->is_string() || label->get<std::string>().empty() || label->get<std::string>().size() > 60)
            return "\"name\" must be a text of 1 to 60 characters, got " + engine::jsonPreview(*label);
        out.name = label->get<std::string>();
    }
    // Must come after the kind and the numbers are read: it is the upper limit for "metres" below.
    const double run = race::runOf(out);
    if (const auto events = j.find("events"); events != j.end()) {
        if (!events->is_array()) return "\"events\" must be a list of {\"at\": 0..1, \"call\": [operations]}";
        out.events.reserve(events->size());
        for (const Json& e : *events) {
            CourseSection::Event event;
            const std::string which = "event " + std::to_string(out.events.size() + 1) + ": ";
            if (!e.is_object()) return which + "must be {\"at\": 0..1, \"call\": [operations]}";
            for (const auto& [key, value] : e.items())
                if (key != "at" && key != "metres" && key != "call" && key != "object")
                    return which + "unknown key " + engine::quotedPreview(key) + " (at, metres, call, object)";
            const auto at = e.find("at");
            const auto metres = e.find("metres");
            const auto call = e.find("call");
            // True when both keys are missing or both are present; exactly one of them must place
            // the event.
            if ((at == e.end()) == (metres == e.end()))
                return which + "needs \"at\", a fraction 0 to 1 of the section, or \"metres\" into it";
            if (metres != e.end()) {
                // The limit is the run, not the "length" key: a quarter bend of radius 10 takes up
                // to about 15.7 metres, a ladder up to 3.
                if (!metres->is_number() || !(metres->get<double>() >= 0.0 && metres->get<double>() <= run))
                    return which + "\"metres\" must be 0 to " + race::metresText(run) +
                           " (the section's length), got " + engine::jsonPreview(*metres);
                event.metres = metres->get<double>();
            } else if (!at->is_number() || !(at->get<double>() >= 0.0 && at->get<double>() <= 1.0)) {
                return which + "\"at\" must be a fraction 0 to 1 of the section, got " + engine::jsonPreview(*at);
            } else {
                event.at = at->get<double>();
            }
            if (call == e.end() || !call->is_array() || call->empty())
                return which + "needs \"call\", a list of operations";
            for (const Json& op : *call) {
                if (!op.is_string() || op.get<std::string>().empty()) return which + "\"call\" holds operation names";
                event.operations.push_back(op.get<std::string>());
            }
            // The reference is resolved later into its final place: the list
            // has room for every event, so no event moves after it is read.
            CourseSection::Event& kept = out.events.emplace_back(std::move(event));
            if (const auto target = e.find("object"); target != e.end())
                if (auto error = FieldCodec<Ref<Object>>::read(kept.object, *target, ctx)) return which + "\"object\": " + *error;
        }
    }
    return std::nullopt;
}

// Writes what read() accepts, leaving out keys that do not matter for the kind: bends get angle
// and radius, ladders get neither these nor a length.
engine::Json engine::FieldCodec<race::CourseSection>::write(const race::CourseSection& s) {
    using race::CourseSection;
    Json j = Json::object();
    if (!s.name.empty()) j["name"] = s.name;
    for (const auto& [text, value] : race::kKinds)
        if (s.kind == value) j["kind"] = text;
    for (const auto& [text, value] : race::kZones)
        if (s.zone == value) j["zone"] = text;
    // A straight stretch of a zone is written as the file writes it: {"kind": "water"}.
    if (s.kind == CourseSection::Kind::Straight && j.contains("zone")) j["kind"] = j["zone"], j.erase("zone");
    if (s.kind == CourseSection::Kind::Left || s.kind == CourseSection::Kind::Right) {
        j["angle"] = s.angle;
        j["radius"] = s.radius;
    } else if (s.kind != CourseSection::Kind::Ladder) {
        j["length"] = s.length;
    }
    if (s.rise > 0.0f) j["rise"] = s.rise;
    if (s.offset != 0.0f) j["offset"] = s.offset;
    if (!s.events.empty()) {
        Json events = Json::array();
        for (const auto& e : s.events) {
            // Writes one of the two placements, as read() insists on exactly one.
            Json event = e.metres ? Json{{"metres", *e.metres}, {"call", e.operations}} : Json{{"at", e.at}, {"call", e.operations}};
            if (e.object) event["object"] = FieldCodec<Ref<Object>>::write(e.object);
            events.push_back(std::move(event));
        }
        j["events"] = std::move(events);
    }
    return j;
}

std::optional<std::string> engine::FieldCodec<std::vector<race::CourseSection>>::read(
    std::vector<race::CourseSection>& out, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) return detail::expected("a list of sections", j);
    // The list gets its full size before any section is read, so no section moves afterwards:
    // object references inside the events are resolved later, in place.
    out.assign(j.size(), race::CourseSection{});
    double run = 0.0;
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (auto error = FieldCodec<race::CourseSection>::read(out[i], j[i], ctx)) {
            const auto kind = j[i].is_object() ? j[i].find("kind") : j[i].end();
            // The kind is added to help find the section, as in "section 3 (left): ...", unless
            // the error is about an unknown kind, which already quotes it.
            const bool named = kind != j[i].end() && kind->is_string() && error->find("unknown section kind") == std::string::npos;
            return "section " + std::to_string(i + 1) + (named ? " (" + textPreview(kind->get<std::string>(), 20) + ")" : "") +
                   ": " + *error;
        }
        run += race::runOf(out[i]);
    }
    // The total is run along the ground: the rise of a ramp is not counted, and a ladder counts as
    // 3 however high it is.
    if (run > race::kMaxCourseLength)
        return "the sections make a course " + std::to_string(std::lround(run)) + " metres long; at most " +
               std::to_string(static_cast<int>(race::kMaxCourseLength));
    return std::nullopt;
}

engine::Json engine::FieldCodec<std::vector<race::CourseSection>>::write(const std::vector<race::CourseSection>& sections) {
    Json j = Json::array();
    for (const race::CourseSection& s : sections) j.push_back(FieldCodec<race::CourseSection>::write(s));
    return j;
}
