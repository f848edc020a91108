// The web portal the game runs on, behind one small interface: gameplay
// start and stop, commercial and rewarded breaks, and the address that
// shares a game. A portal's own SDK would sit behind the same calls; by
// default (no SDK is ever loaded) breaks are the simulated ad network's ads,
// drawn by the page's overlays, and a shared address is this page's own.
//
// The game asks for a break only when its pacing allows one (apps/web/
// PortalPacing.h); while any break shows, the game stands still and is
// silent (WebGame, from the break's start to its end).
"use strict";

var RacePortal = (function () {
    var events = [];  // what the game told the portal, in order, for tests and figures

    function note(name) { events.push(name); }

    return {
        gameplayStart: function () { note("gameplayStart"); },
        gameplayStop: function () { note("gameplayStop"); },

        /// A full-screen ad between rounds; overlay `id` reports its close.
        commercialBreak: function (id, closeAfterSeconds) {
            note("commercialBreak");
            RaceOverlays.interstitial(id, closeAfterSeconds, function () { note("commercialBreakDone"); });
        },

        /// A rewarded ad; its close says whether it was watched to the end.
        rewardedBreak: function (id, seconds) {
            note("rewardedBreak");
            RaceOverlays.rewarded(id, seconds, function (watched) {
                note(watched ? "rewardedBreakDone" : "rewardedBreakSkipped");
            });
        },

        /// The address of this game with `params` (an object of names and
        /// values) in its query, for a link that opens the same game.
        shareableUrl: function (params) {
            var url = new URL(location.pathname, location.origin);
            Object.keys(params || {}).forEach(function (key) { url.searchParams.set(key, String(params[key])); });
            return url.toString();
        },

        events: function () { return events.slice(); },
    };
})();
