// The game's sound through Web Audio. Every clip is synthesised here at
// start-up into sample arrays (nothing is downloaded); the audio context
// itself is made on the player's first touch, click or key, since browsers
// keep audio locked until then. The game names which looping clips should
// sound and which one-shot cues start (RaceAudio.update); the page mutes
// everything, and a hidden tab or a paused race suspends it.
"use strict";

var RaceAudio = (function () {
    var rate = 22050;
    var clips = {};      // name -> Float32Array of samples, made at start-up
    var buffers = {};    // name -> AudioBuffer, made once the context exists
    var context = null;
    var master = null;
    var loops = new Map();  // name -> { source, gain }
    var wantedLoops = [];
    var muted = false;
    var suspended = false;  // hidden tab or paused race
    var started = 0;        // sources started, for tests and figures
    var startedNames = [];

    // --- synthesis ------------------------------------------------------------------
    function samples(seconds) { return new Float32Array(Math.max(1, Math.round(seconds * rate))); }

    /// Adds a tone: frequency glides from f0 to f1, with a short attack and
    /// an exponential decay; `shape` "sine", "square" or "triangle".
    function tone(out, at, seconds, f0, f1, level, shape, decay) {
        var first = Math.round(at * rate);
        var count = Math.round(seconds * rate);
        var phase = 0;
        for (var i = 0; i < count && first + i < out.length; i++) {
            var t = i / rate;
            var f = f0 + (f1 - f0) * (i / count);
            phase += 2 * Math.PI * f / rate;
            var wave = Math.sin(phase);
            if (shape === "square") wave = wave >= 0 ? 0.6 : -0.6;
            else if (shape === "triangle") wave = (2 / Math.PI) * Math.asin(wave);
            var envelope = Math.min(1, t / 0.005) * Math.exp(-t * (decay || 4)) * Math.min(1, (count - i) / 200);
            out[first + i] += wave * level * envelope;
        }
    }

    /// Adds noise through a one-pole low-pass; `cutoff` 0..1 (1: bright).
    function noise(out, at, seconds, level, cutoff, decay, seed) {
        var first = Math.round(at * rate);
        var count = Math.round(seconds * rate);
        var state = seed || 12345;
        var low = 0;
        for (var i = 0; i < count && first + i < out.length; i++) {
            state = (state * 1103515245 + 12345) & 0x7fffffff;
            var white = state / 0x3fffffff - 1;
            low += cutoff * (white - low);
            var t = i / rate;
            out[first + i] += low * level * Math.exp(-t * decay) * Math.min(1, t / 0.003);
        }
    }

    function note(n) { return 440 * Math.pow(2, (n - 69) / 12); }

    function makeClips() {
        // A cheerful loop of 8 bars at 120 beats a minute: bass, chords, a melody.
        var beat = 0.5;
        var bars = [[48, 52, 55], [45, 48, 52], [41, 45, 48], [43, 47, 50]];
        var melody = [72, 74, 76, 79, 76, 74, 72, 71, 69, 72, 76, 74, 72, 71, 67, 71];
        var music = samples(bars.length * 2 * 4 * beat);
        for (var bar = 0; bar < bars.length * 2; bar++) {
            var chord = bars[bar % bars.length];
            for (var b = 0; b < 4; b++) {
                var at = (bar * 4 + b) * beat;
                tone(music, at, beat * 0.9, note(chord[0] - 12), note(chord[0] - 12), 0.22, "triangle", 3);
                if (b % 2 === 1) for (var c = 0; c < 3; c++) tone(music, at, beat * 0.5, note(chord[c]), note(chord[c]), 0.05, "square", 8);
                tone(music, at + beat / 2, beat / 2, note(melody[(bar * 2 + (b >> 1)) % melody.length]),
                     note(melody[(bar * 2 + (b >> 1)) % melody.length]), 0.09, "sine", 5);
                if (b % 2 === 0) noise(music, at, 0.08, 0.12, 0.9, 40, bar * 7 + b + 1);
            }
        }
        clips.music = music;

        var hit = samples(0.45);
        tone(hit, 0, 0.4, 180, 50, 0.7, "sine", 9);
        noise(hit, 0, 0.25, 0.6, 0.5, 18, 99);
        clips.hit = hit;

        var lose = samples(1.4);
        [67, 66, 65, 62].forEach(function (n, i) { tone(lose, i * 0.3, i === 3 ? 0.8 : 0.3, note(n), note(n - (i === 3 ? 1 : 0)), 0.3, "triangle", 2); });
        clips.lose = lose;

        var beep = samples(0.25);
        tone(beep, 0, 0.22, 660, 660, 0.35, "square", 10);
        clips.countdown = beep;
        var go = samples(0.6);
        tone(go, 0, 0.55, 990, 990, 0.35, "square", 4);
        tone(go, 0, 0.55, 1320, 1320, 0.15, "sine", 4);
        clips.go = go;

        var qualify = samples(0.7);
        [72, 76, 79, 84].forEach(function (n, i) { tone(qualify, i * 0.09, 0.35, note(n), note(n), 0.3, "triangle", 6); });
        clips.qualify = qualify;

        var eliminated = samples(0.6);
        tone(eliminated, 0, 0.55, 300, 120, 0.3, "square", 5);
        clips.eliminated = eliminated;

        var win = samples(1.6);
        [[72, 0], [76, 0.15], [79, 0.3], [84, 0.45]].forEach(function (p) { tone(win, p[1], 0.3, note(p[0]), note(p[0]), 0.25, "square", 6); });
        [72, 76, 79].forEach(function (n) { tone(win, 0.65, 0.9, note(n + 12), note(n + 12), 0.12, "triangle", 2.5); });
        clips.win = win;

        // Footsteps: two soft thumps a half second; swimming: splashes of noise.
        var steps = samples(0.5);
        noise(steps, 0, 0.06, 0.35, 0.25, 50, 3);
        tone(steps, 0, 0.06, 120, 70, 0.3, "sine", 40);
        noise(steps, 0.25, 0.06, 0.3, 0.25, 50, 5);
        tone(steps, 0.25, 0.06, 110, 65, 0.25, "sine", 40);
        clips.footsteps = steps;
        var swim = samples(1.0);
        noise(swim, 0, 0.4, 0.25, 0.12, 7, 11);
        noise(swim, 0.5, 0.4, 0.22, 0.1, 7, 17);
        clips.swim = swim;
    }

    // --- playback -------------------------------------------------------------------
    function buffer(name) {
        if (!buffers[name] && clips[name]) {
            var made = context.createBuffer(1, clips[name].length, rate);
            made.copyToChannel(clips[name], 0);
            buffers[name] = made;
        }
        return buffers[name] || null;
    }

    function start(name, loop, volume) {
        if (!context || context.state !== "running") return null;
        var clip = buffer(name);
        if (!clip) return null;
        var source = context.createBufferSource();
        source.buffer = clip;
        source.loop = loop;
        var gain = context.createGain();
        gain.gain.value = volume;
        source.connect(gain).connect(master);
        source.start();
        started += 1;
        startedNames.push(name);
        if (startedNames.length > 50) startedNames.shift();
        return { source: source, gain: gain };
    }

    function stopLoop(name) {
        var playing = loops.get(name);
        if (!playing) return;
        try { playing.source.stop(); } catch (ignored) {}
        loops.delete(name);
    }

    /// Starts and stops the looping clips to match what the game wants.
    function applyLoops() {
        var wanted = new Map(wantedLoops.map(function (entry) { return [entry.name, entry.volume]; }));
        loops.forEach(function (playing, name) { if (!wanted.has(name)) stopLoop(name); });
        wanted.forEach(function (volume, name) {
            if (loops.has(name)) loops.get(name).gain.gain.value = volume;
            else {
                var playing = start(name, true, volume);
                if (playing) loops.set(name, playing);
            }
        });
    }

    function applyState() {
        if (!context) return;
        master.gain.value = muted ? 0 : 1;
        if (suspended || muted) {
            if (context.state === "running") context.suspend();
        } else if (context.state !== "running") {
            context.resume().then(applyLoops, function () {});
        }
    }

    /// On the first gesture: make the context (browsers allow sound from then).
    function unlock() {
        if (context) {
            if (context.state !== "running" && !suspended && !muted) context.resume().then(applyLoops, function () {});
            return;
        }
        var Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        context = new Context();
        master = context.createGain();
        master.connect(context.destination);
        applyState();
        if (context.state === "running") applyLoops();
        else if (!suspended && !muted) context.resume().then(applyLoops, function () {});
    }

    makeClips();
    ["pointerdown", "touchstart", "keydown"].forEach(function (type) {
        window.addEventListener(type, unlock, { capture: true, passive: true });
    });

    return {
        /// From the game, when something changed: the looping clips that
        /// should sound now ([{name, volume}]) and the one-shot cues to start.
        update: function (loopList, shots) {
            wantedLoops = loopList;
            if (context && context.state === "running") {
                applyLoops();
                shots.forEach(function (shot) { start(shot.name, false, shot.volume); });
            }
        },
        setMuted: function (on) {
            muted = on;
            applyState();
        },
        isMuted: function () { return muted; },
        /// A hidden tab or a paused race: nothing sounds until it ends.
        setSuspended: function (on) {
            suspended = on;
            applyState();
        },
        stats: function () {
            return {
                state: context ? context.state : "none",
                started: started,
                names: startedNames.slice(),
                loops: Array.from(loops.keys()),
                clips: Object.keys(clips),
                muted: muted,
            };
        },
    };
})();
