#pragma once

namespace race_web {

/// The main thread's work of the page's frames, for its figures: the game's
/// steps (with the HUD's sync) and the picture, summed over every measured
/// frame. The browser rounds its clock (to 0.1 ms or coarser), which makes
/// one frame's figure meaningless; the sum over many frames is not rounded
/// that way, since each rounding error is as likely up as down.
class FrameStats {
public:
    /// One displayed frame: milliseconds of logic and of drawing, and the steps it ran.
    void add(double logicMilliseconds, double drawMilliseconds, int steps);

    [[nodiscard]] long long frames() const noexcept { return frames_; }
    [[nodiscard]] long long steps() const noexcept { return steps_; }
    /// Mean milliseconds a displayed frame; 0 before the first.
    [[nodiscard]] double logicPerFrame() const noexcept { return frames_ ? logic_ / static_cast<double>(frames_) : 0.0; }
    [[nodiscard]] double drawPerFrame() const noexcept { return frames_ ? draw_ / static_cast<double>(frames_) : 0.0; }
    /// Mean milliseconds of logic a fixed step; 0 before the first.
    [[nodiscard]] double logicPerStep() const noexcept { return steps_ ? logic_ / static_cast<double>(steps_) : 0.0; }

private:
    double logic_ = 0.0;
    double draw_ = 0.0;
    long long frames_ = 0;
    long long steps_ = 0;
};

}  // namespace race_web
