#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class SceneCatalog;
class World;
}  // namespace engine

namespace race {

/// The first and last level numbers the maker makes: the levels after the
/// handmade ones, up to the largest level number the settings store keeps.
inline constexpr int kFirstMadeLevel = 13;
inline constexpr int kLastMadeLevel = 2'147'483'647;

/// What the maker builds from besides the prefabs: the themes of the handmade
/// levels (their "Theme" objects, as the files hold them), in level order.
struct LevelKit {
    std::vector<nlohmann::ordered_json> themes;
};

/// Reads the kit from the handmade level scenes of a catalog (scenes 1 up to
/// the first that is not a level). Returns an error message when a level
/// file cannot be read or no level has a theme.
[[nodiscard]] std::optional<std::string> readLevelKit(const engine::SceneCatalog& catalog, LevelKit& kit);

/// A small integer generator of the maker's own (SplitMix64): the same seed
/// gives the same numbers on every build, with no floating point.
class MakerRandom {
public:
    explicit MakerRandom(std::uint64_t seed) noexcept : state_(seed) {}
    [[nodiscard]] std::uint64_t next() noexcept;
    /// A whole number in [low, high] (inclusive both ends; high >= low).
    [[nodiscard]] int between(int low, int high) noexcept;

private:
    std::uint64_t state_;
};

/// Variant `variant` of level `level`: a scene document in the level format
/// (course sections, obstacles from the kit's prefabs, restart points by rule,
/// a theme of the kit). Every choice is a whole number drawn from a generator
/// seeded by the level and the variant; lengths and positions are whole
/// metres or tenths, so the bytes are the same on every build. Not checked:
/// see makeLevel.
[[nodiscard]] nlohmann::ordered_json makeLevelVariant(int level, int variant, const LevelKit& kit);

/// How many variants of a level the maker tries before it gives up.
inline constexpr int kMaxMakerVariants = 64;

/// A made level and the variant that passed the checks.
struct MadeLevel {
    nlohmann::ordered_json scene;
    int variant = 0;
    std::string text() const { return scene.dump(1) + "\n"; }
};

/// Level `level` (kFirstMadeLevel..kLastMadeLevel): the first variant, from 0
/// on, that the level checks pass without a fault or a warning, built
/// with `world`'s registered behaviours and the prefabs of `prefabFolder`.
/// Returns an error message for a number outside the range, or when no
/// variant of kMaxMakerVariants passes (the last variant's first fault).
[[nodiscard]] std::optional<std::string> makeLevel(int level, const LevelKit& kit, engine::World& world,
                                                   const std::string& prefabFolder, MadeLevel& out);

}  // namespace race
