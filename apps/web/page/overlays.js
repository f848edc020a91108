// Overlays over the game that the C++ side opens (apps/web/WebOverlays.h):
// the simulated ads drawn for real, sharing, and the goodbye screen. Each
// ad reports its close once through Module._race_overlay_closed(id, completed).
"use strict";

var RaceOverlays = (function () {
    function layer() { return document.getElementById("overlays"); }

    function make(tag, className, text) {
        var element = document.createElement(tag);
        if (className) element.className = className;
        if (text !== undefined) element.textContent = text;
        return element;
    }

    function closed(id, completed) {
        if (typeof Module !== "undefined" && Module._race_overlay_closed) Module._race_overlay_closed(id, completed ? 1 : 0);
    }

    /// A full-screen ad card with a count; `onDone` runs when the count ends.
    function adCard(kind, heading, seconds, onTick, onDone) {
        var overlay = make("div", "overlay ad-overlay");
        overlay.dataset.overlay = kind;
        overlay.setAttribute("role", "dialog");
        overlay.setAttribute("aria-modal", "true");
        overlay.setAttribute("aria-label", heading);
        var card = make("div", "ad-card");
        card.appendChild(make("span", "ad-badge", "Ad"));
        card.appendChild(make("h2", "ad-title", heading));
        card.appendChild(make("p", "ad-body", "A simulated advertisement stands here."));
        var count = make("p", "ad-count");
        card.appendChild(count);
        overlay.appendChild(card);
        layer().appendChild(overlay);
        var left = Math.max(0, Math.ceil(seconds));
        function tick() {
            onTick(count, left);
            if (left <= 0) return onDone(overlay, card);
            left -= 1;
            overlay.timer = setTimeout(tick, 1000);
        }
        tick();
        return overlay;
    }

    function closeButton(label, onClose) {
        var button = make("button", "overlay-close", label);
        button.type = "button";
        // For the page's guard: a press from before this appeared does not click it.
        button.shownAt = performance.now();
        button.addEventListener("click", onClose);
        return button;
    }

    function dismiss(overlay) {
        clearTimeout(overlay.timer);
        overlay.remove();
    }

    return {
        /// An interstitial: its close control appears once the count is over;
        /// `onClosed` (optional) runs at its close, before the game hears of it.
        interstitial: function (id, closeAfterSeconds, onClosed) {
            adCard("interstitial", "Advertisement", closeAfterSeconds, function (count, left) {
                count.textContent = left > 0 ? "You can close this in " + left + " s" : "";
            }, function (overlay, card) {
                var button = closeButton("Close ad", function () {
                    dismiss(overlay);
                    if (onClosed) onClosed();
                    closed(id, true);
                });
                card.appendChild(button);
                button.focus();
            });
        },

        /// A rewarded ad: skipping gives no reward; watched to the end, it does.
        /// `onClosed(watched)` (optional) runs at its close, before the game hears of it.
        rewarded: function (id, seconds, onClosed) {
            var finished = false;
            var overlay = adCard("rewarded", "Watch to earn your reward", seconds, function (count, left) {
                count.textContent = left > 0 ? "Reward in " + left + " s" : "Reward earned!";
            }, function (overlay, card) {
                finished = true;
                skip.textContent = "Collect reward";
            });
            var skip = closeButton("Skip (no reward)", function () {
                dismiss(overlay);
                if (onClosed) onClosed(finished);
                closed(id, finished);
            });
            overlay.querySelector(".ad-card").appendChild(skip);
        },

        /// The banner strip along the top.
        banner: function (visible) {
            var existing = document.querySelector(".banner");
            if (!visible) {
                if (existing) existing.remove();
                return;
            }
            if (existing) return;
            var strip = make("div", "banner");
            strip.dataset.overlay = "banner";
            strip.appendChild(make("span", "ad-badge", "Ad"));
            strip.appendChild(make("span", "banner-text", "Simulated banner"));
            document.body.appendChild(strip);
        },

        /// Shares a text with the browser's share sheet, else copies it.
        share: function (text) {
            // What the toast says is what happened: the whole text copied, or shown to copy by hand.
            if (!text) {
                RaceOverlays.toast("There is nothing to share yet");
                return;
            }
            function copy() {
                var copied = navigator.clipboard && navigator.clipboard.writeText
                    ? navigator.clipboard.writeText(text) : Promise.reject(new Error("no clipboard"));
                copied.then(function () { RaceOverlays.toast("Copied to paste anywhere: " + text); },
                            function () { RaceOverlays.shareByHand(text); });
            }
            if (navigator.share && (!navigator.canShare || navigator.canShare({ text: text }))) {
                navigator.share({ text: text }).then(function () { RaceOverlays.toast("Thanks for sharing!"); },
                    function (error) {
                        // The player closed the sheet: nothing to say. Anything else: copy instead.
                        if (!error || error.name !== "AbortError") copy();
                    });
                return;
            }
            copy();
        },

        /// Neither a share sheet nor the clipboard: the text stays on screen,
        /// selected in a field, until the player closes it (a link is too
        /// long to copy from a note that goes away).
        shareByHand: function (text) {
            document.querySelectorAll('[data-overlay="share"]').forEach(dismiss);
            var overlay = make("div", "overlay share-overlay");
            overlay.dataset.overlay = "share";
            overlay.setAttribute("role", "dialog");
            overlay.setAttribute("aria-modal", "true");
            overlay.setAttribute("aria-label", "Copy this to share it");
            var card = make("div", "ad-card");
            card.appendChild(make("h2", "ad-title", "Copy this to share it"));
            var field = make("textarea", "share-text");
            field.readOnly = true;
            field.rows = 4;
            field.value = text;
            field.setAttribute("aria-label", "The text to share");
            card.appendChild(field);
            card.appendChild(closeButton("Done", function () { dismiss(overlay); }));
            overlay.appendChild(card);
            layer().appendChild(overlay);
            field.focus();
            field.select();
        },

        /// A short message near the top of the screen, over no control; taps go through it.
        toast: function (text) {
            document.querySelectorAll(".toast").forEach(function (old) { old.remove(); });
            var note = make("div", "toast", text);
            note.setAttribute("role", "status");
            note.setAttribute("aria-live", "polite");
            layer().appendChild(note);
            setTimeout(function () { note.remove(); }, 3000);
        },

        /// After "Quit": a tab cannot close itself, so it says goodbye.
        goodbye: function () {
            var overlay = make("div", "overlay goodbye");
            overlay.dataset.overlay = "goodbye";
            overlay.appendChild(make("h2", "ad-title", "Thanks for playing!"));
            var again = closeButton("Play again", function () { location.reload(); });
            overlay.appendChild(again);
            layer().appendChild(overlay);
        },
    };
})();
