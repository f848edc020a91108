// How the page gets the game's files: the big ones under the content-hashed
// names the build gives them (named on this script's element, so that the
// game's loader asks for those), and a service worker that keeps a copy of
// everything for the next visit, offline too.
"use strict";

(function () {
    var script = document.currentScript;
    var hashed = { "race.wasm": script.dataset.wasm, "race.data": script.dataset.data };

    Module.locateFile = function (name, prefix) {
        return (prefix || "") + (hashed[name] || name);
    };

    // Registered once the game has started: by then its files have come
    // and sit in the browser's cache, so the worker's copies cost no second
    // download.
    function keepForOffline() {
        if (!("serviceWorker" in navigator)) return;
        navigator.serviceWorker.register("sw.js").catch(function (error) {
            console.warn("offline copy unavailable: " + error.message);
        });
    }

    var started = Module.onRuntimeInitialized;
    Module.onRuntimeInitialized = function () {
        if (started) started.apply(this, arguments);
        keepForOffline();
    };
})();
