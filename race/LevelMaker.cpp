#include "race/LevelMaker.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "platform/core/SceneCatalog.h"
#include "platform/core/SceneLoader.h"
#include "race/RaceLevelCheck.h"
#include "race/RunnerPace.h"
#include "race/levelloader.h"

namespace race {

using Json = nlohmann::ordered_json;

// --- the generator -------------------------------------------------------------

std::uint64_t MakerRandom::next() noexcept {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int MakerRandom::between(int low, int high) noexcept {
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low + 1);
    return static_cast<int>(low + static_cast<std::int64_t>(next() % span));
}

// --- the kit -------------------------------------------------------------------

std::optional<std::string> readLevelKit(const engine::SceneCatalog& catalog, LevelKit& kit) {
    kit.themes.clear();
    const int levels = levelSceneCount(catalog);
    for (int index = 1; index <= levels; ++index) {
        const auto& path = catalog.at(index)->path;
        const auto text = engine::readTextFile(path);
        if (!text) return path + ": cannot be read for the level maker's kit";
        const Json scene = Json::parse(*text, nullptr, false);
        if (scene.is_discarded() || !scene.contains("objects") || !scene["objects"].is_array())
            return path + ": not a scene the level maker can read";
        for (const auto& object : scene["objects"])
            if (object.is_object() && object.value("name", "") == "Theme") kit.themes.push_back(object);
    }
    if (kit.themes.empty()) return "no handmade level has a \"Theme\" object for the level maker";
    return std::nullopt;
}

// --- the rules -----------------------------------------------------------------

namespace {

// The course starts at the origin heading +Z. Straight stretches are whole
// metres, turns are quarter or half circles of whole-metre radius, so every
// section starts at a whole-metre place heading along an axis, and a place on
// the course is kept in whole tenths with no rounding at all. Only the course
// length has pi in it: it is kept in micrometres from an integer pi, and only
// the restart points' fractions of it come from it.

/// Tenths as a JSON number (integer arithmetic up to the one exact division).
Json tenths(int value) { return value % 10 == 0 ? Json(value / 10) : Json(value / 10.0); }

/// Where the course has got to: a place in tenths of a metre, the heading in
/// quarter turns clockwise from +Z (0 +Z, 1 +X, 2 -Z, 3 -X) and the run so far.
struct Cursor {
    int x = 0, y = 0, z = 0;  // tenths
    int heading = 0;
    std::int64_t run = 0;  // micrometres

    [[nodiscard]] int forwardX() const { return heading == 1 ? 1 : heading == 3 ? -1 : 0; }
    [[nodiscard]] int forwardZ() const { return heading == 0 ? 1 : heading == 2 ? -1 : 0; }
    /// The place `metres` further along a straight leg, `lane` tenths across it
    /// in world X (obstacles stand only on legs along Z, so X is across).
    [[nodiscard]] Json at(int metres, int lane, int height) const {
        return Json::array({tenths(x + forwardX() * metres * 10 + lane), tenths(y + height),
                            tenths(z + forwardZ() * metres * 10)});
    }
};

constexpr std::int64_t kMicro = 1'000'000;
/// Micrometres of arc a metre of radius and a degree of turn: pi / 180 * 10^6.
constexpr std::int64_t kArcMicroNumerator = 17'453'293;
constexpr std::int64_t kArcMicroDenominator = 1'000;

/// The course's sections and where they have got to.
struct Layout {
    Json sections = Json::array();
    Cursor cursor;

    void straight(int length, Json section) {
        section["length"] = length;
        sections.push_back(std::move(section));
        cursor.x += cursor.forwardX() * length * 10;
        cursor.z += cursor.forwardZ() * length * 10;
        cursor.run += length * kMicro;
    }
    void straight(int length) { straight(length, {{"kind", "straight"}}); }
    void ramp(int length, int rise) {
        straight(length, {{"kind", "up"}, {"rise", rise}});
        cursor.y += rise * 10;
    }
    /// A turn of `quarters` quarter circles to the right (side +1) or left (-1).
    void turn(int side, int quarters, int radius) {
        sections.push_back({{"kind", side > 0 ? "right" : "left"}, {"angle", 90 * quarters}, {"radius", radius}});
        for (int q = 0; q < quarters; ++q) {
            // A quarter circle moves the place one radius forward and one to the side.
            const int sideX = side * (cursor.heading == 0 ? 1 : cursor.heading == 2 ? -1 : 0);
            const int sideZ = side * (cursor.heading == 1 ? -1 : cursor.heading == 3 ? 1 : 0);
            cursor.x += (cursor.forwardX() + sideX) * radius * 10;
            cursor.z += (cursor.forwardZ() + sideZ) * radius * 10;
            cursor.heading = (cursor.heading + side + 4) % 4;
        }
        cursor.run += radius * 90 * quarters * kArcMicroNumerator / kArcMicroDenominator;
    }
};

/// The kinds of knock-back obstacle the maker places: rigs of the kit's
/// shuttle behaviour (stickObs).
enum class Kind { Door, Block };
/// The material the kit's knock-back obstacles are drawn with.
constexpr const char* kObstacleMaterial = "Enemy";
/// Drawn from with these weights, tuned with the balance report's skill
/// population. Doors are what tells a runner that waits from one that never
/// lets go: the AI runners and the careful bots stop for a door that is
/// down, a runner that holds on meets it shut about a third of the time.
/// Narrow blocks slide across instead: a wide block traps the slow bots
/// (they stop inside its path and are hit again and again). Left out, as
/// measured: beams (the AI runners' look ahead cannot see one coming, so
/// they are hit as often as a runner that never stops, and the slowest bots
/// are caught in loops), punches (they hit an expert as often as anyone),
/// gloves (they hardly ever hit) and square movers (they hit careful bots
/// more than careless ones).
constexpr std::array kKinds{Kind::Door, Kind::Door, Kind::Door, Kind::Block};

/// What the scene gets for one obstacle.
struct Placed {
    std::vector<Json> objects;
    int gap = 0;        ///< metres from its respawn point to the obstacle
    bool timed = true;  ///< its timing rule holds (see Sweep)
};

// A runner that never stops, knocked back by something that sweeps to and
// fro (a block across the track, a door up and down), is put back at its
// respawn point, waits and runs into it again: the moment of the sweep it
// gets there next is the moment it was hit plus the wait and the run,
// modulo the sweep's cycle. A block crosses a lane twice a cycle; that
// shift comes round to a crossing again for every lane near zero, and for
// the middle lanes near half a cycle. So the maker draws an obstacle's speed
// and its respawn gap until the shift falls in parts of the cycle between
// (worked out for each kind by stepping the runner through the sweep), and
// a runner hit once gets through within a pass or two.

constexpr int kLeastGap = 12;  // metres from a respawn point to its obstacle
constexpr int kRunSpeed = 10;  // the runners' speed on plain track, metres a second

/// A sweep across the track as the timing rule sees it: how far it goes from
/// end to end, where a runner's body first meets it, and the parts of its
/// cycle (in hundredths) that the shift must fall in. The wider the sweeping
/// thing, the narrower the parts.
struct Sweep {
    int spanTenths;
    int contactTenths;
    std::array<std::pair<int, int>, 2> clear;
};
constexpr Sweep kBlockSweep{80, 10, {{{20, 36}, {62, 76}}}};
// A door is shut to a runner's body for under a third of its cycle, over
// one stretch of it; these parts send a runner that never stops into it
// again once or twice at most, and one that waits for it to rise never.
constexpr Sweep kDoorSweep{70, 10, {{{16, 26}, {72, 82}}}};

/// Whether a runner put back `gap` metres before a sweep of `speed` tenths a
/// second comes back to it in one of the sweep's clear parts of the cycle.
bool shiftClear(const Sweep& sweep, int gap, int speed) {
    // shift / cycle = (wait + run) / (2 * span / speed), in parts of `whole`.
    const std::int64_t whole = 2LL * sweep.spanTenths * kRunSpeed * 10;
    const std::int64_t shift =
        static_cast<std::int64_t>(RunnerPace::kRespawnWait) * kRunSpeed * 10 + gap * 10 - sweep.contactTenths;
    const std::int64_t part = shift * speed % whole;
    for (const auto& [lowest, highest] : sweep.clear)
        if (part >= whole * lowest / 100 && part <= whole * highest / 100) return true;
    return false;
}

struct Beat {
    int speed = 0;
    int gap = 0;
    bool clear = false;  ///< the timing rule holds (no draw may have met it)
};

/// A speed in [lowest, highest] tenths and a gap up to `mostGap` metres in the clear.
Beat sweepBeat(const Sweep& sweep, int lowest, int highest, int mostGap, MakerRandom& random) {
    Beat beat;
    for (int tries = 0; tries < 64; ++tries) {
        beat = {random.between(lowest, highest), random.between(kLeastGap, mostGap)};
        beat.clear = shiftClear(sweep, beat.gap, beat.speed);
        if (beat.clear) return beat;
    }
    return beat;  // the maker goes on to the next variant
}

/// A rig of the kit's shuttle behaviour: markers `from` and `to` (tenths,
/// in the rig) and a knock-back box of `width` tenths across the track
/// sliding between them at `speed` tenths a second.
Json slidingRig(const std::string& rigName, const std::string& number, const Cursor& c, int metres,
                const std::array<int, 2>& from, const std::array<int, 2>& to, int width, int speed) {
    Json rig{{"name", rigName + number}, {"position", c.at(metres, 0, 0)}};
    Json slider{{"name", number},
                {"tag", "enemy"},
                {"position", Json::array({tenths(from[0]), tenths(from[1]), 0})},
                {"scale", Json::array({tenths(width), 2.5, 1})}};
    slider["components"] = Json::array({
        {{"type", "stickObs"}, {"startPos", "../From"}, {"lastPos", "../To"}, {"moveSpeed", tenths(speed)}},
        {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", Json::array({1, 1, 1})}},
        {{"type", "MeshRenderer"}, {"mesh", "Cube"}, {"material", kObstacleMaterial}},
    });
    rig["children"] = Json::array({{{"name", "From"}, {"position", Json::array({tenths(from[0]), tenths(from[1]), 0})}},
                                   {{"name", "To"}, {"position", Json::array({tenths(to[0]), tenths(to[1]), 0})}},
                                   slider});
    return rig;
}

/// Where a sliding box stands at its lowest: its middle this high, its foot on the track.
constexpr int kSliderLow = 12;  // tenths

/// A narrow block that slides across the track from kerb to kerb.
Placed block(const std::string& number, const Cursor& c, int metres, int mostGap, MakerRandom& random) {
    const int width = random.between(10, 16);  // tenths
    const Beat beat = sweepBeat(kBlockSweep, 30, 45, mostGap, random);
    const int reach = kBlockSweep.spanTenths / 2;
    return {{slidingRig("Block", number, c, metres, {-reach, kSliderLow}, {reach, kSliderLow}, width, beat.speed)},
            beat.gap, beat.clear};
}

/// A door across the whole track that rises and falls: a runner that waits
/// for it to go up runs under it, one that never stops meets it shut.
Placed door(const std::string& number, const Cursor& c, int metres, int mostGap, MakerRandom& random) {
    constexpr int kDoorWidth = 116;  // tenths: the lanes and a little more, inside the kerbs
    const Beat beat = sweepBeat(kDoorSweep, 45, 55, mostGap, random);
    return {{slidingRig("Door", number, c, metres, {0, kSliderLow}, {0, kSliderLow + kDoorSweep.spanTenths},
                        kDoorWidth, beat.speed)},
            beat.gap, beat.clear};
}

Placed place(Kind kind, const std::string& number, const Cursor& c, int metres, int mostGap, MakerRandom& random) {
    switch (kind) {
        case Kind::Door: return door(number, c, metres, mostGap, random);
        case Kind::Block: return block(number, c, metres, mostGap, random);
    }
    return {};
}

/// A zone stretch between obstacles, now and then, so that courses differ in
/// more than their obstacles; none holds an obstacle.
void zone(Layout& layout, MakerRandom& random) {
    static constexpr std::array kZones{"water", "crawl", "slow", "jump", "crouch"};
    const auto* kind = kZones[static_cast<std::size_t>(random.between(0, static_cast<int>(kZones.size()) - 1))];
    const int length = std::string_view(kind) == "jump" ? 8 : random.between(10, 16);
    layout.straight(length, {{"kind", kind}});
}

/// A right angle and back: a quarter turn towards the level's side, a leg
/// across, and a quarter turn back to +Z.
void corner(Layout& layout, int side, MakerRandom& random) {
    const int radius = random.between(10, 16);
    layout.turn(side, 1, radius);
    layout.straight(random.between(8, 20));
    layout.turn(-side, 1, radius);
}

/// Every turn of a level moves the course towards the same side (its
/// `side`), so no leg can cross an earlier one; a hairpin's radius keeps its
/// two legs a track and its kerbs apart.
constexpr int kHairpinLeast = 8;
constexpr int kHairpinMost = 11;

// The opening: the first stretch of a level comes from the level number
// alone, not from the variant, through a bijection of kOpenings numbers, so
// that two made levels less than kOpenings apart never open alike. Its kinds
// cycle with the number: a right angle and back, a climb, a zone, a drift
// sideways.
constexpr int kOpeningKinds = 4;
constexpr int kOpeningLengths = 12;
constexpr int kOpeningStops = 2;
constexpr int kOpenings = kOpeningKinds * kOpeningLengths * kOpeningStops;
constexpr int kOpeningMetres = 32;
constexpr int kOpeningStride = 37;  // coprime with kOpenings: neighbours differ in kind and length
static_assert(std::gcd(kOpeningStride, kOpenings) == 1);

void opening(Layout& layout, int level, int side) {
    const int index = static_cast<int>((static_cast<std::int64_t>(level - kFirstMadeLevel) * kOpeningStride) % kOpenings);
    const int kind = index % kOpeningKinds;
    const int length = 10 + (index / kOpeningKinds) % kOpeningLengths;
    const int stop = 4 + index / (kOpeningKinds * kOpeningLengths);  // tenths of the straight
    Json first{{"kind", "straight"}, {"events", Json::array({{{"at", tenths(stop)}, {"call", Json::array({"RandomStop"})}}})}};
    layout.straight(length, first);
    const int radius = 10 + length % 5;
    switch (kind) {
        case 0:
            layout.turn(side, 1, radius);
            layout.straight(8 + length % 7);
            layout.turn(-side, 1, radius);
            break;
        case 1: layout.ramp(14 + length % 5, 2 + length % 2); break;
        case 2: layout.straight(10 + length % 6, {{"kind", length % 2 == 0 ? "slow" : "water"}}); break;
        default: layout.straight(16 + length % 5, {{"kind", "straight"}, {"offset", side * (2 + length % 3)}}); break;
    }
    // A drift ends where it drifted to.
    if (kind == 3) layout.cursor.x += side * (2 + length % 3) * 10;
    // The opening fills the first kOpeningMetres, so no variant's own draws reach into it.
    const auto opened = static_cast<int>(layout.cursor.run / kMicro);
    if (opened < kOpeningMetres) layout.straight(kOpeningMetres - opened);
}

// --- the theme: the kit's colours, obstacles picked to stand out --------------

constexpr const char* kTrackMaterial = "Track";

struct Rgb {
    std::int64_t r = 0, g = 0, b = 0;  // 0..255
};

/// "#RRGGBB" (or "RRGGBB") as whole numbers; nothing for other text.
std::optional<Rgb> hexRgb(const Json& text) {
    if (!text.is_string()) return std::nullopt;
    std::string digits = text.get<std::string>();
    if (!digits.empty() && digits.front() == '#') digits.erase(0, 1);
    if (digits.size() != 6) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : digits) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return std::nullopt;
        value = value * 16 + d;
    }
    return Rgb{(value >> 16) & 255, (value >> 8) & 255, value & 255};
}

/// An entry's colour halfway up its gradient, as the renderer tints it.
std::optional<Rgb> drawnRgb(const Json& entry) {
    const auto tint = hexRgb(entry.value("MaterialColor", Json()));
    const auto top = hexRgb(entry.value("TopColor", Json()));
    const auto bottom = hexRgb(entry.value("BottomColor", Json()));
    if (!tint || !top || !bottom) return std::nullopt;
    const auto mid = [](std::int64_t t, std::int64_t a, std::int64_t b) { return t * (a + b) / 510; };
    return Rgb{mid(tint->r, top->r, bottom->r), mid(tint->g, top->g, bottom->g), mid(tint->b, top->b, bottom->b)};
}

/// Relative luminance with gamma 2 in place of the sRGB curve, in whole
/// numbers (the level checks measure the real ratio; this only ranks).
std::int64_t luma(const Rgb& c) { return 2126 * c.r * c.r + 7152 * c.g * c.g + 722 * c.b * c.b; }

/// Whether a contrasts with t more than b does (ratios compared crosswise).
bool contrastsMore(const Rgb& a, const Rgb& b, const Rgb& t) {
    constexpr std::int64_t kFlare = 10000LL * 65025 / 20;  // the ratio's 0.05
    const auto ratio = [&](const Rgb& c) {
        const std::int64_t x = luma(c) + kFlare, y = luma(t) + kFlare;
        return std::make_pair(std::max(x, y), std::min(x, y));
    };
    const auto [an, ad] = ratio(a);
    const auto [bn, bd] = ratio(b);
    return an * bd > bn * ad;
}

Json* themeManager(Json& theme) {
    if (!theme.contains("components") || !theme["components"].is_array()) return nullptr;
    for (auto& component : theme["components"])
        if (component.value("type", "") == "materialmanager" && component.contains("materials") &&
            component["materials"].is_array())
            return &component;
    return nullptr;
}

/// The theme with one entry more: the obstacles' material in the colours of
/// the kit's theme entry that stands out most from this theme's track.
Json themed(Json theme, const LevelKit& kit) {
    Json* manager = themeManager(theme);
    if (manager == nullptr) return theme;
    std::optional<Rgb> track;
    for (const auto& entry : (*manager)["materials"])
        if (entry.value("mat", "") == kTrackMaterial) track = drawnRgb(entry);
    if (!track) return theme;
    std::optional<Json> best;
    std::optional<Rgb> bestRgb;
    for (Json other : kit.themes) {
        const Json* from = themeManager(other);
        if (from == nullptr) continue;
        for (const auto& entry : (*from)["materials"]) {
            const auto rgb = drawnRgb(entry);
            if (rgb && (!bestRgb || contrastsMore(*rgb, *bestRgb, *track))) {
                best = entry;
                bestRgb = rgb;
            }
        }
    }
    if (!best) return theme;
    Json entry = *best;
    entry["Name"] = "MadeObstacles";
    entry["mat"] = kObstacleMaterial;
    (*manager)["materials"].push_back(entry);
    if (!manager->contains("startTheme") || !(*manager)["startTheme"].is_array()) (*manager)["startTheme"] = Json::array();
    (*manager)["startTheme"].push_back("MadeObstacles");
    return theme;
}

/// A made level's respawn points keep a runner that never stops from being
/// hit more than this many times in a row by one obstacle (in the review's
/// model): the balance report calls four knock-backs by one obstacle a loop.
constexpr int kMostRepeatedHits = 3;

/// Obstacles a level: six from level 13, one more every ten levels, at most nine.
int obstacleCount(int level) { return 6 + std::min((level - kFirstMadeLevel) / 10, 3); }

std::uint64_t seedOf(int level, int variant) {
    return (static_cast<std::uint64_t>(level) << 16) ^ static_cast<std::uint64_t>(variant) ^ 0x5EED0F1E7E15ull;
}

/// A variant's document; `timed` tells whether every obstacle's timing rule
/// held (checked before the variant is loaded and reviewed, which costs
/// far more).
Json variantOf(int level, int variant, const LevelKit& kit, bool& timed) {
    MakerRandom random(seedOf(level, variant));
    timed = true;
    const int runners = random.between(4, 5);
    const int side = level % 2 == 0 ? 1 : -1;

    Layout layout;
    opening(layout, level, side);

    Json objects = Json::array();
    std::vector<std::int64_t> restarts;
    const int count = obstacleCount(level);
    for (int i = 1; i <= count; ++i) {
        // Between obstacles, now and then: a zone, a right angle and back, or
        // a hairpin that puts this obstacle on a leg back down the course.
        const int interlude = random.between(0, 5);
        const bool hairpin = interlude == 5;
        if (interlude == 3) zone(layout, random);
        if (interlude == 4) corner(layout, side, random);
        const int hairpinRadius = hairpin ? random.between(kHairpinLeast, kHairpinMost) : 0;
        if (hairpin) layout.turn(side, 2, hairpinRadius);

        // The restart point lies on the run-up, `gap` metres before the
        // obstacle, which stands in the middle of its own plain stretch.
        const int runUp = random.between(18, 30);
        const int stretch = 20;
        const Cursor before = layout.cursor;
        layout.straight(runUp);
        layout.straight(stretch);
        const int at = runUp + stretch / 2;
        const Kind kind = kKinds[static_cast<std::size_t>(random.between(0, static_cast<int>(kKinds.size()) - 1))];
        Placed placed = place(kind, std::to_string(i), before, at, std::min(at - 2, 24), random);
        restarts.push_back(before.run + (at - placed.gap) * kMicro);
        for (auto& object : placed.objects) objects.push_back(std::move(object));
        timed = timed && placed.timed;
        if (hairpin) layout.turn(-side, 2, hairpinRadius);
    }
    layout.straight(random.between(30, 45));
    // Course fractions to four places.
    const std::int64_t total = layout.cursor.run;
    Json respawn = Json::array();
    for (const std::int64_t at : restarts) respawn.push_back(static_cast<double>((at * 10000 + total / 2) / total) / 10000.0);

    Json field{{"runners", runners}};
    Json course{{"sections", layout.sections}};

    Json scene{{"name", "Level" + std::to_string(level)}};
    scene["objects"] = Json::array({
        {{"prefab", "race_session"}, {"with", {{"respawnPos", respawn}}}},
        {{"prefab", "race_course"}, {"with", course}},
        {{"prefab", "race_field"}, {"with", field}},
        {{"prefab", "crown"}},
        {{"prefab", "main_camera"}},
        {{"prefab", "race_camera"}},
        {{"prefab", "push_arena"}},
    });
    if (!kit.themes.empty())
        scene["objects"].push_back(themed(
            kit.themes[static_cast<std::size_t>(random.between(0, static_cast<int>(kit.themes.size()) - 1))], kit));
    for (auto& object : objects) scene["objects"].push_back(std::move(object));
    // The HUD makes a meter for each runner of the field.
    scene["objects"].push_back({{"prefab", "race_hud"}});
    return scene;
}

}  // namespace

Json makeLevelVariant(int level, int variant, const LevelKit& kit) {
    bool timed = true;
    return variantOf(level, variant, kit, timed);
}

std::optional<std::string> makeLevel(int level, const LevelKit& kit, engine::World& world,
                                     const std::string& prefabFolder, MadeLevel& out) {
    if (level < kFirstMadeLevel)
        return "level " + std::to_string(level) + " is not a made level (they start at " +
               std::to_string(kFirstMadeLevel) + ")";
    std::string lastFault;
    for (int variant = 0; variant < kMaxMakerVariants; ++variant) {
        bool timed = true;
        Json scene = variantOf(level, variant, kit, timed);
        const std::string label = "made level " + std::to_string(level) + " variant " + std::to_string(variant);
        // The cheap rule first: a variant whose timing it breaks is never loaded.
        if (!timed) {
            lastFault = label + ": an obstacle's speed and respawn gap come back to it in step";
            continue;
        }
        engine::SceneLoader loader(world, prefabFolder);
        engine::LoadedScene loaded;
        if (auto error = loader.loadText(scene.dump(), label, loaded)) {
            lastFault = *error;
            continue;
        }
        const RaceLevelReview review = reviewRaceLevel(loaded, label, {kMostRepeatedHits});
        // A made level has nobody to tune it later: warnings count as faults.
        if (!review.faults.empty() || !review.warnings.empty()) {
            lastFault = !review.faults.empty() ? review.faults.front() : review.warnings.front();
            continue;
        }
        out.scene = std::move(scene);
        out.variant = variant;
        return std::nullopt;
    }
    return "no variant of level " + std::to_string(level) + " passes the level checks; the last: " + lastFault;
}

}  // namespace race
