// Prints what drawing costs in frame rate and main-thread time (not a test:
// nothing here passes or fails): for level 1 and a 12-runner level, at a
// phone's size with touch and a desktop's with a mouse, during a held race,
// the frames a second, the frame callback's time (median and mean), the main
// thread's busy time a frame (the DevTools protocol's TaskDuration) and the
// part of it that ran script, the game's WebAssembly and its WebGL calls
// included (ScriptDuration), and the frame interval's 95th percentile. The
// WebGL methods are not wrapped here.
// On a shared machine wall-clock figures swing with its load: each case is
// preceded by a fixed workload timed in node (the anchor), and the main
// thread's time a frame is also given as a ratio to it.
//
//   node tests/e2e/render-figures.mjs [seconds]
import { frameWatcher, launchBrowser, openGame, openStoredLevel, startHeldRace, startServer, takeFrames } from "./harness.mjs";

const seconds = Number(process.argv[2] ?? 5);
const sizes = [
    ["phone", { width: 390, height: 844 }, { hasTouch: true, isMobile: true }],
    ["desktop", { width: 1280, height: 800 }, {}],
];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.floor(values.length * q)];

/// A fixed piece of CPU work (xorshift steps), timed: the machine's speed at the moment.
function anchorMs() {
    const begin = performance.now();
    let x = 1;
    for (let i = 0; i < 2e7; i++) {
        x ^= x << 13;
        x ^= x >>> 17;
        x ^= x << 5;
    }
    const ms = performance.now() - begin;
    return x === 0 ? ms + 1 : ms;  // x is used, so the loop is not optimised away
}

anchorMs();  // once to warm node's compiler up

const server = await startServer();
const browser = await launchBrowser();
try {
    for (const [label, viewport, options] of sizes) {
        for (const level of [1, 10]) {
            const anchor = anchorMs();
            const { context, page } = await openGame(browser, server.origin, viewport,
                                                     { ...options, initScript: frameWatcher(false) });
            await openStoredLevel(page, level);
            const cdp = await context.newCDPSession(page);
            await cdp.send("Performance.enable");
            const metric = async (name) => (await cdp.send("Performance.getMetrics")).metrics
                .find((m) => m.name === name).value;
            const busy = () => metric("TaskDuration"), script = () => metric("ScriptDuration");
            const release = await startHeldRace(page, options.hasTouch === true);
            await page.waitForTimeout(500);
            const busyBefore = await busy(), scriptBefore = await script();
            await takeFrames(page);
            const wall = performance.now();
            await page.waitForTimeout(seconds * 1000);
            const frames = await takeFrames(page);
            const elapsed = (performance.now() - wall) / 1000;
            const busyMs = (await busy() - busyBefore) * 1000, scriptMs = (await script() - scriptBefore) * 1000;
            await release();
            await context.close();

            const ms = frames.map((f) => f.ms);
            const gaps = frames.slice(1).map((f, i) => f.at - frames[i].at);
            console.log(`level ${level}, ${label} ${viewport.width}x${viewport.height}: ` +
                        `${(frames.length / elapsed).toFixed(1)} frames a second; frame callback median ` +
                        `${median(ms).toFixed(3)} ms, mean ${(ms.reduce((a, b) => a + b, 0) / ms.length).toFixed(3)} ms; ` +
                        `main thread busy ${(busyMs / frames.length).toFixed(2)} ms a frame, of it script ` +
                        `${(scriptMs / frames.length).toFixed(2)} ms; ` +
                        `frame interval p95 ${quantile(gaps, 0.95).toFixed(1)} ms; anchor ${anchor.toFixed(1)} ms, ` +
                        `busy a frame / anchor ${(busyMs / frames.length / anchor).toFixed(4)}`);
        }
    }
} finally {
    await browser.close();
    await server.stop();
}
