#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/sim/session/RunRecord.h"
#include "platform/core/Ref.h"

namespace engine {
class World;
}
namespace race {
class gamemanager;
}

namespace race_app {

/// Writes down a round as a RunRecord while it is played, whoever plays it
/// (a bot, an input script, a person in the page): it reads only what the
/// game itself saw after each step (the frame's touch and whether the start
/// was pressed), so a round plays the same recorded or not.
class RunRecorder {
public:
    /// Starts with the level scene just created, before its first step, and
    /// seeds the world's random sequence with `seed`, so that the round is
    /// its level, seed and input alone, wherever the world's sequence had got to.
    RunRecorder(engine::World& world, std::uint64_t seed);

    /// Notes what the step just taken saw; call after every step.
    void afterStep();

    /// The round so far; nothing and an error when it cannot be a record (no
    /// race level, a repeated round, no start pressed, a run that went on to
    /// another scene, longer than a record may be).
    [[nodiscard]] std::optional<RunRecord> record(std::string& error) const;
    /// The step on which the menu's start took effect (as the record's
    /// startStep), once it has.
    [[nodiscard]] std::optional<std::int32_t> startStep() const {
        return started_ ? std::optional<std::int32_t>(record_.startStep) : std::nullopt;
    }

private:
    void noteTouch(bool wasDown);

    engine::World& world_;
    engine::Ref<race::gamemanager> session_;  // the level scene's race session
    bool leftScene_ = false;
    RunRecord record_;
    bool repeatedRound_ = false;
    bool started_ = false;
    bool down_ = false;
    std::size_t touchesSeen_ = 0;  // also those past the limit, to refuse them
};

/// The display name the settings hold for the player ("Player" when none).
[[nodiscard]] std::string playerNameOf(const engine::World& world);

/// A display name cut to the whole code points that fit a record's name
/// (RunRecordLimits::kMaxNameBytes): the name field takes 16 characters,
/// which can be up to 64 bytes of UTF-8.
[[nodiscard]] std::string recordedName(std::string_view name);

}  // namespace race_app
