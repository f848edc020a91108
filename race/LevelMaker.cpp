#include "race/LevelMaker.h"

#include <algorithm>
#include <array>

#include "platform/core/SceneCatalog.h"
#include "platform/core/SceneLoader.h"
#include "race/RaceLevelCheck.h"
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

// Lengths along the course are whole metres. The course starts at the origin
// heading +Z and the maker lays only straight stretches (plain or zones), so
// an obstacle's place is (lane, height, distance) with no rounding at all.

/// The kinds of knock-back obstacle the maker places, each a prefab of the kit.
enum class Kind { Laser, Stones, Punch, Gloves, Shuttle, Block };
/// The material the kit's knock-back obstacles are drawn with.
constexpr const char* kObstacleMaterial = "Enemy";
/// Drawn from with these weights: the kinds that meet a runner that never
/// stops more often come up more often (measured with the balance report).
constexpr std::array kKinds{Kind::Block, Kind::Block, Kind::Block, Kind::Laser, Kind::Shuttle, Kind::Gloves, Kind::Punch};

/// Tenths as a JSON number (integer arithmetic up to the one exact division).
Json tenths(int value) { return value % 10 == 0 ? Json(value / 10) : Json(value / 10.0); }

Json point(int xTenths, int yTenths, int zMetres) { return Json::array({tenths(xTenths), tenths(yTenths), zMetres}); }

Json straight(int length) { return {{"kind", "straight"}, {"length", length}}; }

/// What the course and the scene get for one obstacle at distance `at`.
struct Placed {
    std::vector<Json> objects;
    std::vector<Json> courseEvents;
    bool dropper = false;
};

Placed laser(const std::string& number, int at, MakerRandom& random) {
    const int speed = random.between(40, 60);  // tenths of a unit a second
    Json rig{{"name", "Laser" + number}, {"position", point(0, 0, at)}};
    rig["children"] = Json::array(
        {{{"name", "Left"}, {"position", point(-50, 30, 0)}},
         {{"name", "Right"}, {"position", point(50, 30, 0)}},
         {{"name", number},
          {"prefab", "laser"},
          {"position", point(-50, 30, 0)},
          {"set", {{"laser", {{"startPos", "../Left"}, {"LastPos", "../Right"}, {"speed", tenths(speed)}}}}}}});
    return {{rig}, {}, false};
}

Placed stones(const std::string& number, int at, MakerRandom& random) {
    const int wait = random.between(2, 4);  // tenths of a second between stones
    Json dropper{{"name", number}, {"position", point(0, 0, at)}};
    dropper["components"] = Json::array({{{"type", "stoneobs"}, {"waitTime", tenths(wait)}}});
    Json children = Json::array();
    for (int lane = -48; lane <= 48; lane += 24)
        children.push_back({{"name", number}, {"prefab", "stones"}, {"position", point(lane, 60, 0)}});
    dropper["children"] = children;
    // Armed by the runners a little before they get there.
    Json cue{{"call", Json::array({"ArmDropper"})}, {"near", point(0, 0, at - 8)}, {"object", number}};
    return {{dropper}, {cue}, true};
}

Placed punch(const std::string& number, int at, MakerRandom&) {
    return {{{{"name", number}, {"prefab", "punch"}, {"position", point(-60, 10, at)}}}, {}, false};
}

Placed gloves(const std::string& number, int at, MakerRandom&) {
    return {{{{"name", number}, {"prefab", "gloves"}, {"position", point(-72, 10, at)}}}, {}, false};
}

Placed shuttle(const std::string& number, int at, MakerRandom&) {
    const std::string ways = "SquareWays" + number;
    Json path{{"name", ways}};
    path["children"] = Json::array({{{"name", "Way0"}, {"position", point(-40, 10, at)}},
                                    {{"name", "Way1"}, {"position", point(40, 10, at)}},
                                    {{"name", "Way2"}, {"position", point(40, 10, at + 4)}},
                                    {{"name", "Way3"}, {"position", point(-40, 10, at + 4)}}});
    Json mover{{"name", number},
               {"prefab", "square_mover"},
               {"position", point(-40, 10, at)},
               {"set", {{"squareMoveObs", {{"pathWays", ways}}}}}};
    return {{path, mover}, {}, false};
}

/// A block that slides across the track from kerb to kerb, as the first
/// levels' shuttles do, built from the kit's behaviours.
Placed block(const std::string& number, int at, MakerRandom& random) {
    const int width = random.between(20, 32);  // tenths
    const int speed = random.between(40, 60);
    const int reach = 40;                       // the rails' ends, tenths from the middle
    Json rig{{"name", "Block" + number}, {"position", point(0, 0, at)}};
    Json slider{{"name", number},
                {"tag", "enemy"},
                {"position", point(0, 12, 0)},
                {"scale", Json::array({tenths(width), 2.5, 1})}};
    slider["components"] = Json::array({
        {{"type", "stickObs"}, {"startPos", "../Left"}, {"lastPos", "../Right"}, {"moveSpeed", tenths(speed)}},
        {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", Json::array({1, 1, 1})}},
        {{"type", "MeshRenderer"}, {"mesh", "Cube"}, {"material", kObstacleMaterial}},
    });
    rig["children"] = Json::array({{{"name", "Left"}, {"position", point(-reach, 12, 0)}},
                                   {{"name", "Right"}, {"position", point(reach, 12, 0)}}, slider});
    return {{rig}, {}, false};
}

Placed place(Kind kind, const std::string& number, int at, MakerRandom& random) {
    switch (kind) {
        case Kind::Laser: return laser(number, at, random);
        case Kind::Stones: return stones(number, at, random);
        case Kind::Punch: return punch(number, at, random);
        case Kind::Gloves: return gloves(number, at, random);
        case Kind::Shuttle: return shuttle(number, at, random);
        case Kind::Block: return block(number, at, random);
    }
    return {};
}

/// A zone stretch between obstacles, now and then, so that courses differ in
/// more than their obstacles; none holds an obstacle.
Json zone(MakerRandom& random) {
    static constexpr std::array kZones{"water", "crawl", "slow", "jump", "crouch"};
    const auto* kind = kZones[static_cast<std::size_t>(random.between(0, static_cast<int>(kZones.size()) - 1))];
    const int length = std::string_view(kind) == "jump" ? 8 : random.between(10, 16);
    return {{"kind", kind}, {"length", length}};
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

/// Obstacles a level: five from level 13, one more every ten levels, at most eight.
int obstacleCount(int level) { return 5 + std::min((level - kFirstMadeLevel) / 10, 3); }

std::uint64_t seedOf(int level, int variant) {
    return (static_cast<std::uint64_t>(level) << 16) ^ static_cast<std::uint64_t>(variant) ^ 0x5EED0F1E7E15ull;
}

}  // namespace

Json makeLevelVariant(int level, int variant, const LevelKit& kit) {
    MakerRandom random(seedOf(level, variant));
    const int runners = random.between(5, 7);

    // The opening: a straight of its own length with a random stop in it.
    Json sections = Json::array();
    const int opening = random.between(20, 34);
    Json first = straight(opening);
    first["events"] = Json::array({{{"at", tenths(random.between(5, 8))}, {"call", Json::array({"RandomStop"})}}});
    sections.push_back(first);
    int distance = opening;

    Json objects = Json::array();
    Json courseEvents = Json::array();
    Json respawn = Json::array();
    std::vector<int> restarts;
    bool dropper = false;
    const int count = obstacleCount(level);
    for (int i = 1; i <= count; ++i) {
        if (random.between(0, 2) == 0) {
            const Json z = zone(random);
            distance += z["length"].get<int>();
            sections.push_back(z);
        }
        // The restart point lies on the run-up, `gap` metres before the
        // obstacle, which stands in the middle of its own plain stretch.
        const int runUp = random.between(18, 30);
        const int stretch = 20;
        sections.push_back(straight(runUp));
        sections.push_back(straight(stretch));
        const int at = distance + runUp + stretch / 2;
        const int gap = random.between(12, std::min(runUp + stretch / 2 - 2, 24));
        restarts.push_back(at - gap);
        distance += runUp + stretch;

        const Kind kind = kKinds[static_cast<std::size_t>(random.between(0, static_cast<int>(kKinds.size()) - 1))];
        Placed placed = place(kind, std::to_string(i), at, random);
        for (auto& object : placed.objects) objects.push_back(std::move(object));
        for (auto& cue : placed.courseEvents) courseEvents.push_back(std::move(cue));
        dropper = dropper || placed.dropper;
    }
    const int finish = random.between(30, 45);
    sections.push_back(straight(finish));
    distance += finish;
    // Course fractions to four places, from whole metres.
    for (const int at : restarts) respawn.push_back((at * 10000 + distance / 2) / distance / 10000.0);

    Json field{{"runners", runners}};
    if (dropper) field["components"] = Json::array({{{"type", "DropperCue"}}});
    Json course{{"sections", sections}};
    if (!courseEvents.empty()) course["events"] = courseEvents;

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

std::optional<std::string> makeLevel(int level, const LevelKit& kit, engine::World& world,
                                     const std::string& prefabFolder, MadeLevel& out) {
    if (level < kFirstMadeLevel)
        return "level " + std::to_string(level) + " is not a made level (they start at " +
               std::to_string(kFirstMadeLevel) + ")";
    std::string lastFault;
    for (int variant = 0; variant < kMaxMakerVariants; ++variant) {
        Json scene = makeLevelVariant(level, variant, kit);
        const std::string label = "made level " + std::to_string(level) + " variant " + std::to_string(variant);
        engine::SceneLoader loader(world, prefabFolder);
        engine::LoadedScene loaded;
        if (auto error = loader.loadText(scene.dump(), label, loaded)) {
            lastFault = *error;
            continue;
        }
        const RaceLevelReview review = reviewRaceLevel(loaded, label);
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
