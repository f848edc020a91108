#pragma once

namespace race_web {

/// When the page lets an interstitial show, as web portals pace commercial
/// breaks: never before the player has played a round, and at most one
/// every kBreakSeconds of play (time in races, not in menus or ads). When
/// a break is not allowed the ad controller hears that no interstitial is
/// ready, and its callback runs at once.
class PortalPacing {
public:
    static constexpr double kBreakSeconds = 180.0;

    explicit PortalPacing(double breakSeconds = kBreakSeconds) : breakSeconds_(breakSeconds) {}

    /// Seconds of play passed (a race ran).
    void played(double seconds) {
        if (seconds > 0.0) sinceBreak_ += seconds;
    }
    /// A round of the race ended.
    void roundPlayed() { ++rounds_; }
    /// An interstitial came on screen: the next one waits its interval again.
    void breakShown() { sinceBreak_ = 0.0; }

    [[nodiscard]] bool breakAllowed() const { return rounds_ > 0 && sinceBreak_ >= breakSeconds_; }
    [[nodiscard]] double playSinceBreak() const noexcept { return sinceBreak_; }
    [[nodiscard]] int rounds() const noexcept { return rounds_; }

private:
    double breakSeconds_;
    double sinceBreak_ = 0.0;
    int rounds_ = 0;
};

}  // namespace race_web
