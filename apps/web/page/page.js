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
            if (record) record.element.hidden = !visible;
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
        button: function (id, enabled) {
            var record = elements.get(id);
            if (record) record.element.disabled = !enabled;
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

    return {
        hud: hud,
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
