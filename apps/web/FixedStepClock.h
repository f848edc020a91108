#pragma once

namespace race_web {

/// Turns the real time between displayed frames into whole game steps of one
/// fixed length, as the headless program plays them, so that a round plays
/// the same at any display rate. What is left over carries into the next
/// frame and says how far the picture lies between the last two steps.
class FixedStepClock {
public:
    /// One step: the headless program's default frame time.
    static constexpr double kStepSeconds = 1.0 / 60.0;
    /// At most this many steps a frame: a tab that stalled (a long frame, a
    /// debugger) drops the time beyond them instead of trying to catch up
    /// with ever more steps per frame.
    static constexpr int kMaxStepsPerFrame = 6;

    /// A displayed frame `seconds` after the last one (negative counts as 0):
    /// how many steps to run now.
    int advance(double seconds);
    /// Where the picture lies between the state before the last step (0)
    /// and after it (1).
    [[nodiscard]] double blend() const noexcept { return carried_ / kStepSeconds; }
    /// Forgets the time carried over (after a pause: the time away is not played).
    void reset() noexcept { carried_ = 0.0; }

private:
    double carried_ = 0.0;
};

}  // namespace race_web
