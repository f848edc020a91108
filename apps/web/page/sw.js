// The offline copy of the game. The build writes the content-hashed names of
// its big files into BUILD and the page's other files into SHELL; the cache
// is named after the big files, so every build gets a cache of its own and
// the last one's is dropped once this worker takes over.
"use strict";

var BUILD = ["race.js", "race.wasm", "race.data"];
var SHELL = ["./"];  // the build lists every other file of the page here
var CACHE = "race:" + BUILD.join(",");

self.addEventListener("install", function (event) {
    event.waitUntil(caches.open(CACHE)
        .then(function (cache) { return cache.addAll(BUILD.concat(SHELL)); })
        .then(function () { return self.skipWaiting(); }));
});

self.addEventListener("activate", function (event) {
    event.waitUntil(caches.keys()
        .then(function (names) {
            return Promise.all(names.filter(function (name) { return name.startsWith("race:") && name !== CACHE; })
                .map(function (name) { return caches.delete(name); }));
        })
        .then(function () { return self.clients.claim(); }));
});

function isBuildFile(url) {
    return BUILD.some(function (name) { return url.pathname.endsWith("/" + name); });
}

/// A hashed file never changes: the copy kept is the answer.
function fromCacheFirst(request) {
    return caches.match(request).then(function (kept) { return kept || fetch(request); });
}

/// Anything else is taken fresh when the network is there (and kept for
/// later), and from the copy kept when it is not.
function fromNetworkFirst(request) {
    return fetch(request)
        .then(function (response) {
            if (response.ok) {
                var copy = response.clone();
                caches.open(CACHE).then(function (cache) { return cache.put(request, copy); });
            }
            return response;
        })
        .catch(function (error) {
            return caches.match(request, { ignoreSearch: true }).then(function (kept) {
                if (kept) return kept;
                throw error;
            });
        });
}

self.addEventListener("fetch", function (event) {
    var request = event.request;
    var url = new URL(request.url);
    if (request.method !== "GET" || url.origin !== self.location.origin) return;
    // The remote configuration is never kept: offline, the game's own
    // authored values apply.
    if (url.pathname.startsWith("/config/")) return;
    event.respondWith(isBuildFile(url) ? fromCacheFirst(request) : fromNetworkFirst(request));
});
