#pragma once

#include <string>
#include <vector>

namespace race_web {

/// What the player did, step by step, written as an input script of the
/// headless program (`race play --input`): the presses and releases at the
/// real time of the step that took them, and the HUD controls clicked by
/// their object paths at the real time of the step before the click. The
/// same seed and script replay the same round, in the page or headless.
class InputRecorder {
public:
    /// A press (true) or release the next step will take.
    void touched(bool down) { pending_.push_back(down); }
    /// A step of real time `realTime` (the world's, after the step) took the touches noted since the last one.
    void stepped(double realTime);
    /// A control clicked between steps; `realTime` is the world's after the last step.
    void clicked(double realTime, const std::string& path);
    /// The script so far, one step a line.
    [[nodiscard]] const std::string& script() const noexcept { return script_; }

private:
    void line(double realTime, const std::string& action);

    std::vector<bool> pending_;
    std::string script_;
};

}  // namespace race_web
