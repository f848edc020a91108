/*
 * Passes overlay requests from the game to the page's JavaScript and brings the closes back. A
 * full-screen ad's callback is stored under a new id, which the page hands back through
 * closedByPage to run it. Banner, share and gameplay calls are one-way and leave nothing pending.
 */
#include "apps/web/WebOverlays.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <map>
#include <utility>

// clang-format off
EM_JS(void, race_overlay_interstitial, (int id, float closeAfter), { RacePortal.commercialBreak(id, closeAfter); });
EM_JS(void, race_overlay_rewarded, (int id, float seconds), { RacePortal.rewardedBreak(id, seconds); });
EM_JS(void, race_portal_gameplay, (int playing), {
    if (playing) RacePortal.gameplayStart();
    else RacePortal.gameplayStop();
});
EM_JS(void, race_overlay_banner, (int visible), { RaceOverlays.banner(visible !== 0); });
EM_JS(void, race_overlay_share, (const char* text), { RaceOverlays.share(UTF8ToString(text)); });
// clang-format on

namespace race_web {

namespace {

struct Pending {
    int nextId = 1;
    std::map<int, WebOverlays::Closed> closes;
};

Pending& pending() {
    static Pending state;
    return state;
}

// Ids count up from 1 without reuse, so a late close of 1 cannot run the callback of 2.
int remember(WebOverlays::Closed closed) {
    Pending& state = pending();
    const int id = state.nextId++;
    state.closes.emplace(id, std::move(closed));
    return id;
}

}  // namespace

int WebOverlays::showInterstitial(float closeAfterSeconds, Closed closed) {
    // Stored first, so a close reported during the page call still finds its callback.
    const int id = remember(std::move(closed));
    race_overlay_interstitial(id, closeAfterSeconds);
    return id;
}

int WebOverlays::showRewarded(float seconds, Closed closed) {
    const int id = remember(std::move(closed));
    race_overlay_rewarded(id, seconds);
    return id;
}

void WebOverlays::gameplay(bool playing) { race_portal_gameplay(playing ? 1 : 0); }

void WebOverlays::showBanner(bool visible) { race_overlay_banner(visible ? 1 : 0); }

void WebOverlays::share(std::string_view text) {
    // UTF8ToString reads up to a null, which a string_view need not have.
    const std::string copy(text);
    race_overlay_share(copy.c_str());
}

void WebOverlays::closedByPage(int id, bool completed) {
    Pending& state = pending();
    const auto it = state.closes.find(id);
    if (it == state.closes.end()) return;  // closed twice, or never shown
    Closed closed = std::move(it->second);
    // Erased before the call, so the callback can show another overlay and openCount already
    // leaves this one out.
    state.closes.erase(it);
    if (closed) closed(completed);
}

std::size_t WebOverlays::openCount() { return pending().closes.size(); }

}  // namespace race_web
