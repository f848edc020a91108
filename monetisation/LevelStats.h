#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace monetisation {

/// Counts the distinct levels completed and the sessions played, keeps both
/// in the settings store ("LevelsPlayed", "SessionsPlayed") and hands each
/// new count to the integration's milestone walks. A persistent singleton.
class LevelStats final : public engine::Component {
public:
    /// The singleton.
    static thread_local engine::Ref<LevelStats> instance;

    std::string difficulty;           ///< scene data; the win handler reports levels under it
    bool Level_Based_Game = false;    ///< count completed levels and report level milestones
    bool Session_Based_Game = false;  ///< count a session per call and report session milestones

    void onCreate() override;
    void onStart() override;

    /// Records level `level` completed at difficulty `diff` (counted once per
    /// level key, the level number followed by the difficulty text) and
    /// counts a session.
    void UpdateLevelPlayed(const std::string& diff, int level);

    /// Levels counted since install, as loaded before the first frame.
    [[nodiscard]] int levelsPlayedCount() const noexcept { return levelsPlayed; }

private:
    int levelsPlayed = 0;
};

}  // namespace monetisation
