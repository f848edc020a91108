// The page around the WebAssembly game: the HUD elements the game's widgets
// drive, the pointer and keyboard hold, the hidden-tab pause, and the device
// calls. Text from the game is only ever set with textContent.
"use strict";

var Module = {
    canvas: document.getElementById("scene"),
    print: function (line) { console.log(line); },
    printErr: function (line) { console.error(line); },
};

var RacePage = (function () {
    var hudLayer = document.getElementById("hud");
    var elements = new Map();  // element id -> record
    var alignments = [
        ["flex-start", "flex-start", "left"], ["flex-start", "center", "center"], ["flex-start", "flex-end", "right"],
        ["center", "flex-start", "left"], ["center", "center", "center"], ["center", "flex-end", "right"],
        ["flex-end", "flex-start", "left"], ["flex-end", "center", "center"], ["flex-end", "flex-end", "right"],
    ];
    var kinds = ["box", "button", "input", "slider"];

    function css(color) {
        return "rgba(" + Math.round(color[0] * 255) + "," + Math.round(color[1] * 255) + "," +
            Math.round(color[2] * 255) + "," + color[3] + ")";
    }

    function part(record, name, tag, className) {
        if (!record[name]) {
            record[name] = document.createElement(tag);
            record[name].className = className;
            record.element.appendChild(record[name]);
        }
        return record[name];
    }

    var hud = {
        create: function (id, parent, kind) {
            var tag = kind === 1 ? "button" : kind === 2 ? "input" : "div";
            var element = document.createElement(tag);
            element.className = "hud-" + kinds[kind];
            element.dataset.kind = kinds[kind];
            var record = { element: element, kind: kind };
            if (kind === 1) {
                element.type = "button";
                element.addEventListener("click", function () { Module._race_hud_click(id); });
            } else if (kind === 2) {
                element.type = "text";
                element.autocomplete = "off";
                element.spellcheck = false;
                element.addEventListener("input", function () { typed(id, element.value); });
                element.addEventListener("keydown", function (event) {
                    if (event.key === "Enter") element.blur();
                });
            } else if (kind === 3) {
                element.setAttribute("role", "meter");
                element.setAttribute("aria-valuemin", "0");
                element.setAttribute("aria-valuemax", "100");
                record.track = part(record, "track", "div", "meter-track");
                record.fill = document.createElement("div");
                record.fill.className = "meter-fill";
                record.track.appendChild(record.fill);
                record.label = part(record, "label", "span", "meter-label");
            }
            element.shownAt = performance.now();
            elements.set(id, record);
            var container = parent === 0 ? hudLayer : (elements.get(parent) || {}).element;
            (container || hudLayer).appendChild(element);
        },
        name: function (id, path, name) {
            var record = elements.get(id);
            if (!record) return;
            record.element.dataset.path = path;
            record.element.dataset.name = name;
            if (record.kind === 3) {
                record.label.textContent = name;
                record.element.setAttribute("aria-label", name);
            }
        },
        visible: function (id, visible) {
            var record = elements.get(id);
            if (!record) return;
            if (visible && record.element.hidden) record.element.shownAt = performance.now();
            record.element.hidden = !visible;
        },
        order: function (id, order) {
            var record = elements.get(id);
            if (record) record.element.style.zIndex = String(order);
        },
        rect: function (id, x, y, width, height) {
            var record = elements.get(id);
            if (!record) return;
            var style = record.element.style;
            style.left = x + "px";
            style.top = y + "px";
            style.width = width + "px";
            style.height = height + "px";
        },
        text: function (id, has, text, pixels, color, alignment) {
            var record = elements.get(id);
            if (!record) return;
            var target = record.kind === 1 || record.kind === 0 ? part(record, "caption", "span", "hud-text")
                                                                 : null;
            if (!target) return;
            target.hidden = !has || text.length === 0;
            target.textContent = text;
            var place = alignments[alignment] || alignments[4];
            var style = record.element.style;
            style.fontSize = pixels + "px";
            style.color = css(color);
            style.alignItems = place[0];
            style.justifyContent = place[1];
            style.textAlign = place[2];
        },
        image: function (id, has, sprite, color) {
            var record = elements.get(id);
            if (!record) return;
            var picture = part(record, "picture", "div", "hud-image");
            picture.hidden = !has;
            picture.dataset.sprite = sprite;
            picture.className = "hud-image";
            var known = /^[a-z0-9-]{1,40}$/.test(sprite);
            if (known) picture.classList.add("sprite-" + sprite);
            picture.style.backgroundColor = known ? "" : css(color);
            // The picture sits under the element's own text.
            record.element.insertBefore(picture, record.element.firstChild);
        },
        slider: function (id, fraction, highlighted) {
            var record = elements.get(id);
            if (!record || !record.fill) return;
            var percent = Math.max(0, Math.min(1, fraction)) * 100;
            record.fill.style.width = percent + "%";
            record.element.dataset.value = percent.toFixed(2);
            record.element.setAttribute("aria-valuenow", percent.toFixed(0));
            record.element.classList.toggle("is-player", highlighted);
        },
        input: function (id, placeholder, value, maxLength) {
            var record = elements.get(id);
            if (!record) return;
            record.element.placeholder = placeholder;
            if (record.element.value !== value) record.element.value = value;
            if (maxLength > 0) record.element.maxLength = maxLength * 4;  // code points, up to 4 code units each
            else record.element.removeAttribute("maxlength");
        },
        button: function (id, enabled, selected) {
            var record = elements.get(id);
            if (!record) return;
            record.element.disabled = !enabled;
            record.element.classList.toggle("is-selected", selected);
            if (selected) record.element.setAttribute("aria-pressed", "true");
            else record.element.removeAttribute("aria-pressed");
        },
        remove: function (id) {
            var record = elements.get(id);
            if (!record) return;
            record.element.remove();
            elements.delete(id);
        },
    };

    function typed(id, text) {
        var size = Module.lengthBytesUTF8(text) + 1;
        var buffer = Module._malloc(size);
        Module.stringToUTF8(text, buffer, size);
        Module._race_hud_typed(id, buffer);
        Module._free(buffer);
    }

    // --- the hold: one primary pointer, or the space bar ----------------------------
    var holdingPointer = null;
    var holdingKey = false;
    var running = false;

    function onControl(target) {
        return target && target.closest && target.closest("button, input, textarea, a, .overlay, .banner");
    }

    function press(x, y) { if (running) Module._race_pointer(1, x, y); }
    function lift(x, y) { if (running) Module._race_pointer(0, x, y); }
    function releaseAll() {
        holdingPointer = null;
        holdingKey = false;
        if (running) Module._race_release_hold();
    }

    window.addEventListener("pointerdown", function (event) {
        if (holdingPointer !== null || holdingKey || onControl(event.target)) return;
        if (!event.isPrimary && event.pointerType !== "mouse") return;
        holdingPointer = event.pointerId;
        try { event.target.setPointerCapture(event.pointerId); } catch (ignored) {}
        press(event.clientX, event.clientY);
        event.preventDefault();
    });
    function pointerEnds(event) {
        if (event.pointerId !== holdingPointer) return;
        holdingPointer = null;
        lift(event.clientX, event.clientY);
    }
    window.addEventListener("pointerup", pointerEnds);
    window.addEventListener("pointercancel", function (event) {
        if (event.pointerId === holdingPointer) releaseAll();
    });
    window.addEventListener("lostpointercapture", function (event) {
        if (event.pointerId === holdingPointer) releaseAll();
    });
    window.addEventListener("keydown", function (event) {
        if (event.code !== "Space" || event.repeat || onControl(event.target) || holdingPointer !== null) return;
        holdingKey = true;
        press(0, 0);
        event.preventDefault();
    });
    window.addEventListener("keyup", function (event) {
        if (event.code !== "Space" || !holdingKey) return;
        holdingKey = false;
        lift(0, 0);
    });
    window.addEventListener("blur", releaseAll);
    window.addEventListener("contextmenu", function (event) {
        if (!onControl(event.target)) event.preventDefault();
    });

    // --- controls that appear under a finger ----------------------------------------
    // A control takes only a press that began after it appeared: the release
    // of a hold that was running when the round ended (or an ad came up)
    // never presses what came up under the finger. Keys count as presses.
    var lastPressAt = -Infinity;
    function pressed(event) { lastPressAt = performance.now(); }
    window.addEventListener("pointerdown", pressed, true);
    window.addEventListener("touchstart", pressed, { capture: true, passive: true });
    window.addEventListener("keydown", function (event) {
        if (!event.repeat) pressed(event);
    }, true);
    /// When a control last appeared: itself, or the latest of its containers.
    function appearedAt(control) {
        var latest = -Infinity;
        for (var node = control; node && node !== document.body; node = node.parentElement) {
            if (node.shownAt !== undefined && node.shownAt > latest) latest = node.shownAt;
        }
        return latest;
    }
    window.addEventListener("click", function (event) {
        var control = event.target && event.target.closest ? event.target.closest("button") : null;
        if (!control || appearedAt(control) <= lastPressAt) return;
        event.preventDefault();
        event.stopImmediatePropagation();
    }, true);

    // --- the page's own parts: sound or pause control, hint, results -----------------
    var corner = null;
    var cornerKind = "";
    var hint = null;
    var results = null;
    var muted = false;
    var ghostsShown = true;
    var pausedOverlay = null;

    function place(element, rect) {
        element.style.left = rect[0] + "px";
        element.style.top = rect[1] + "px";
        element.style.width = rect[2] + "px";
        element.style.height = rect[3] + "px";
    }

    function cornerControl(kind, rect) {
        if (!corner) {
            corner = document.createElement("button");
            corner.type = "button";
            corner.id = "corner-control";
            corner.addEventListener("click", function () {
                if (cornerKind === "sound") Module._race_set_muted(muted ? 0 : 1);
                else if (cornerKind === "pause") pause(true);
            });
            document.body.appendChild(corner);
        }
        if (kind !== cornerKind) corner.shownAt = performance.now();
        cornerKind = kind;
        corner.hidden = kind === "";
        place(corner, rect);
        showCornerLabel();
    }

    function showCornerLabel() {
        if (!corner) return;
        var label = cornerKind === "sound" ? (muted ? "Sound off: turn it on" : "Sound on: turn it off") : "Pause";
        corner.replaceChildren(icon(cornerKind === "sound" ? (muted ? "muted" : "sound") : "pause"));
        corner.setAttribute("aria-label", label);
        corner.title = label;
        corner.dataset.control = cornerKind;
        corner.setAttribute("aria-pressed", cornerKind === "sound" && muted ? "true" : "false");
    }

    /// A small picture drawn with SVG shapes (no markup is parsed).
    function icon(kind) {
        var ns = "http://www.w3.org/2000/svg";
        var svg = document.createElementNS(ns, "svg");
        svg.setAttribute("viewBox", "0 0 24 24");
        svg.setAttribute("aria-hidden", "true");
        function shape(tag, attributes) {
            var made = document.createElementNS(ns, tag);
            Object.keys(attributes).forEach(function (key) { made.setAttribute(key, attributes[key]); });
            svg.appendChild(made);
        }
        if (kind === "pause") {
            shape("rect", { x: 6, y: 5, width: 4, height: 14, rx: 1 });
            shape("rect", { x: 14, y: 5, width: 4, height: 14, rx: 1 });
            return svg;
        }
        shape("path", { d: "M3 9h4l5-4v14l-5-4H3z" });
        if (kind === "muted") shape("path", { d: "M15 9l6 6M21 9l-6 6", "class": "stroke" });
        else shape("path", { d: "M15 8.5a5 5 0 0 1 0 7M17.5 6a8.5 8.5 0 0 1 0 12", "class": "stroke" });
        return svg;
    }

    /// A control of the pause screen that flips a setting; `label` gives its text and whether it is pressed.
    function pauseToggle(control, label, flip) {
        var button = document.createElement("button");
        button.type = "button";
        button.className = "overlay-close pause-sound";
        button.dataset.control = control;
        var show = function () {
            var [text, pressed] = label();
            button.textContent = text;
            button.setAttribute("aria-pressed", pressed ? "true" : "false");
        };
        button.addEventListener("click", function () {
            flip();
            show();
        });
        show();
        return button;
    }

    function pause(on) {
        if (!running) return;
        if (on) releaseAll();
        Module._race_set_paused(on ? 1 : 0);
        if (on && !pausedOverlay) {
            pausedOverlay = document.createElement("div");
            pausedOverlay.className = "overlay pause-overlay";
            pausedOverlay.dataset.overlay = "pause";
            pausedOverlay.setAttribute("role", "dialog");
            pausedOverlay.setAttribute("aria-label", "Paused");
            var heading = document.createElement("h2");
            heading.className = "ad-title";
            heading.textContent = "Paused";
            var resume = document.createElement("button");
            resume.type = "button";
            resume.className = "overlay-close";
            resume.textContent = "Resume";
            resume.addEventListener("click", function () { pause(false); });
            // The sound control of the menu, reachable in a race too.
            var sound = pauseToggle("sound", function () { return [muted ? "Sound: off" : "Sound: on", muted]; },
                                    function () { Module._race_set_muted(muted ? 0 : 1); });
            // Your best run of the level, raced beside you: shown or not, kept.
            var ghost = pauseToggle("ghost", function () {
                return [ghostsShown ? "Ghost of your best run: shown" : "Ghost of your best run: hidden", ghostsShown];
            }, function () {
                ghostsShown = !ghostsShown;
                Module._race_set_ghosts(ghostsShown ? 1 : 0);
            });
            pausedOverlay.appendChild(heading);
            pausedOverlay.appendChild(resume);
            pausedOverlay.appendChild(sound);
            pausedOverlay.appendChild(ghost);
            pausedOverlay.shownAt = performance.now();
            document.getElementById("overlays").appendChild(pausedOverlay);
            resume.focus();
        } else if (!on && pausedOverlay) {
            pausedOverlay.remove();
            pausedOverlay = null;
        }
    }

    /// With nothing focused (the control that had it went with its panel),
    /// the first control on screen takes the focus, so that the keyboard
    /// (Tab, Enter, Space) reaches the menu and the results as it does the rest.
    function focusFirstControl() {
        var current = document.activeElement;
        if (current && current !== document.body && current.checkVisibility && current.checkVisibility()) return;
        var controls = document.querySelectorAll("#hud button, #page-offer");
        for (var i = 0; i < controls.length; i++) {
            if (controls[i].checkVisibility() && !controls[i].disabled) {
                controls[i].focus({ preventScroll: true });
                return;
            }
        }
    }

    // The game's one control among the shown panel's own: the second chance,
    // the challenge of the results card, or the menu's ghost switch.
    var offer = null;
    var offerActions = {
        "second-chance": function () { Module._race_second_chance(); },
        "challenge": function () { Module._race_challenge(); },
        "ghost": function () { Module._race_set_ghosts(ghostsShown ? 0 : 1); },
    };
    function showOffer(given) {
        if (!offer) {
            offer = document.createElement("button");
            offer.type = "button";
            offer.id = "page-offer";
            offer.className = "hud-button";
            offer.appendChild(document.createElement("span")).className = "hud-text";
            offer.addEventListener("click", function () {
                var action = offerActions[offer.dataset.action];
                if (action) action();
            });
            offer.hidden = true;
            document.body.appendChild(offer);
        }
        if (given && (offer.hidden || offer.dataset.action !== given.action)) offer.shownAt = performance.now();
        offer.hidden = !given;
        if (!given) return;
        offer.dataset.action = given.action;
        offer.firstChild.textContent = given.label;
        if (given.action === "ghost") offer.setAttribute("aria-pressed", ghostsShown ? "true" : "false");
        else offer.removeAttribute("aria-pressed");
        place(offer, given.rect);
    }

    function showHint(visible, rect) {
        if (!hint) {
            hint = document.createElement("div");
            hint.id = "hint";
            hint.setAttribute("role", "status");
            var text = document.createElement("span");
            text.className = "plate";
            text.textContent = "Hold to run, let go to stop";
            hint.appendChild(text);
            document.body.appendChild(hint);
        }
        hint.hidden = !visible;
        place(hint, rect);
    }

    function showResults(lines, rect) {
        if (!results) {
            results = document.createElement("div");
            results.id = "results";
            results.setAttribute("role", "status");
            document.body.appendChild(results);
        }
        results.hidden = lines.length === 0;
        results.replaceChildren();
        lines.forEach(function (line, i) {
            var row = document.createElement("p");
            row.className = i === 0 ? "results-head" : "results-line";
            row.textContent = line;
            results.appendChild(row);
        });
        if (lines.length > 0) place(results, rect);
    }

    // --- background and foreground ---------------------------------------------
    function hiddenNow() { return document.visibilityState === "hidden"; }
    document.addEventListener("visibilitychange", function () {
        if (hiddenNow()) releaseAll();
        if (running) Module._race_visibility(hiddenNow() ? 1 : 0);
    });
    window.addEventListener("pagehide", function () {
        releaseAll();
        if (running) Module._race_visibility(1);
    });
    window.addEventListener("pageshow", function () {
        if (running) Module._race_visibility(hiddenNow() ? 1 : 0);
    });

    Module.onAbort = function (what) {
        RacePage.showProblem("The game stopped: " + what);
    };

    Module.onRuntimeInitialized = function () {
        running = true;
        if (hiddenNow()) Module._race_visibility(1);
    };

    var insetProbe = document.createElement("div");
    insetProbe.id = "inset-probe";
    document.body.appendChild(insetProbe);
    var measuredInsets = null;
    window.addEventListener("resize", function () { measuredInsets = null; });
    window.addEventListener("orientationchange", function () { measuredInsets = null; });
    var motionQuery = window.matchMedia ? window.matchMedia("(prefers-reduced-motion: reduce)") : null;

    return {
        hud: hud,
        /// The safe area's insets (top, right, bottom, left), the page's notices counted in.
        insets: function () {
            // Measured again only when the window or the notices change: reading styles every frame costs a layout.
            if (measuredInsets) return measuredInsets;
            var style = getComputedStyle(insetProbe);
            var bottom = parseFloat(style.paddingBottom) || 0;
            document.querySelectorAll(".notice").forEach(function (note) { bottom += note.offsetHeight; });
            measuredInsets = [parseFloat(style.paddingTop) || 0, parseFloat(style.paddingRight) || 0, bottom,
                              parseFloat(style.paddingLeft) || 0];
            return measuredInsets;
        },
        reducedMotion: function () { return !!(motionQuery && motionQuery.matches); },
        /// From the game: { corner, control ("sound", "pause" or ""), hint, hintRect, results, resultsRect,
        /// offer ({ rect, label, action } or null), ghosts }.
        parts: function (parts) {
            ghostsShown = parts.ghosts;
            cornerControl(parts.control, parts.corner);
            showHint(parts.hint, parts.hintRect);
            hint.style.fontSize = parts.hintFont + "px";
            showResults(parts.results, parts.resultsRect);
            showOffer(parts.offer);
            results.style.fontSize = parts.resultsFont + "px";
            if (parts.control !== "pause" && pausedOverlay) pause(false);
            focusFirstControl();
        },
        setMuted: function (on) {
            muted = on;
            RaceAudio.setMuted(on);
            showCornerLabel();
        },
        firstFrameMs: null,
        viewport: function () {
            return { width: hudLayer.clientWidth || window.innerWidth, height: hudLayer.clientHeight || window.innerHeight };
        },
        firstFrame: function () {
            if (this.firstFrameMs !== null) return;
            this.firstFrameMs = performance.now();
            document.getElementById("loading").hidden = true;
            document.body.dataset.firstFrame = this.firstFrameMs.toFixed(0);
        },
        /// A note along the bottom that leaves the game playable.
        showNotice: function (text) {
            var note = document.createElement("div");
            note.className = "notice";
            note.setAttribute("role", "status");
            note.textContent = text;
            document.body.appendChild(note);
            measuredInsets = null;
        },
        showProblem: function (text) {
            var box = document.getElementById("problem");
            box.textContent = text;
            box.hidden = false;
            document.getElementById("loading").hidden = true;
        },
        vibrate: function () {
            if (navigator.vibrate) navigator.vibrate(40);
        },
        openUrl: function (url) {
            // Only http(s) reaches here (the game checks); the new tab cannot reach back.
            window.open(url, "_blank", "noopener,noreferrer");
        },
        /// The game's state, for tests and figures.
        state: function () { return JSON.parse(Module.UTF8ToString(Module._race_state())); },
    };
})();
