#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace race_web {

/// The page's overlays over the game (page/overlays.js), for the simulated
/// ads and sharing to show themselves for real; full-screen ads go through
/// the page's portal layer (page/portal.js) as its commercial and rewarded
/// breaks:
/// - an interstitial: a full-screen ad whose close control appears after a
///   short count;
/// - a rewarded ad: a full-screen ad with a count to its reward; closed
///   early, it gives none;
/// - a banner strip along the top;
/// - sharing through the Web Share API where the browser has it, else a
///   copy to the clipboard.
///
/// Closes are reported on the main thread, from the page's event handler,
/// between frames; each callback runs once.
class WebOverlays {
public:
    /// `completed` is true for a rewarded ad watched to its end (always true
    /// for an interstitial).
    using Closed = std::function<void(bool completed)>;

    /// Shows an interstitial; returns its id.
    static int showInterstitial(float closeAfterSeconds, Closed closed);
    /// Shows a rewarded ad that rewards after `seconds`; returns its id.
    static int showRewarded(float seconds, Closed closed);
    static void showBanner(bool visible);
    /// Tells the portal the player is in a race (true) or not (menus, results, pause, ads).
    static void gameplay(bool playing);
    static void share(std::string_view text);

    /// From the page: overlay `id` was closed.
    static void closedByPage(int id, bool completed);
    /// Overlays shown and not closed yet.
    [[nodiscard]] static std::size_t openCount();
};

}  // namespace race_web
