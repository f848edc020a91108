#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace race_web {

/// Who won a race against a challenge link's run, as the results card says
/// it: "You beat Ana's run by 2.4 s", "Ana's run beat you by 0.3 s", "You
/// tied Ana's run". Each time is the run's steps (of 1/60 s) from its start
/// to its finish, nothing when that runner did not qualify; a run that
/// qualified beats one that did not. The name is the link's, shown as text.
[[nodiscard]] std::string challengeLine(std::string_view sender,
                                        std::optional<std::int64_t> playerSteps,
                                        std::optional<std::int64_t> senderSteps);

/// A gap of steps as the card shows it: tenths of a second ("2.4 s"), and
/// hundredths below a tenth ("0.02 s"), so a gap of one step is not "0.0 s".
[[nodiscard]] std::string gapText(std::int64_t steps);

}  // namespace race_web
