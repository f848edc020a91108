#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace race {

/// What a runner's course behaviour tells the level checks about its pace:
/// the follow speeds its zone entry points set, so that the checks time a
/// runner through a crawl, a water or a slow-down stretch at the speed the
/// behaviour really gives it, and the wait of a knock-back.
class RunnerPace {
public:
    /// Seconds a knocked-back runner waits before it is put back at its respawn point.
    static constexpr double kRespawnWait = 2.0;

    /// The follow speed the behaviour sets when a course event calls
    /// `operation` on it; none when that operation leaves the speed alone.
    [[nodiscard]] virtual std::optional<float> speedAfter(std::string_view operation) const = 0;
    /// The follow speed it sets on entering a zone with this tag ("swim", "run").
    [[nodiscard]] virtual std::optional<float> speedInZone(std::string_view tag) const = 0;

protected:
    RunnerPace() = default;
    RunnerPace(const RunnerPace&) = default;
    RunnerPace& operator=(const RunnerPace&) = default;
    ~RunnerPace() = default;

    using Speeds = std::pair<std::string_view, float>;
    /// The speed a table gives a name, if it names it.
    template <std::size_t N>
    [[nodiscard]] static std::optional<float> speedIn(const Speeds (&table)[N], std::string_view name) noexcept {
        for (const Speeds& entry : table)
            if (entry.first == name) return entry.second;
        return std::nullopt;
    }
};

}  // namespace race
