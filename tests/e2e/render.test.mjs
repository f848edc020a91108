// What drawing a frame costs the page: the WebGL calls and draws of each
// animation frame during a held race, counted by wrapping the WebGL2
// context's methods before the page creates its context, on level 1 and on a
// 12-runner level, at a phone's size with touch and at a desktop's with a
// mouse. Screenshots of each race go to screenshots/render-*.png; frame
// rates and times are printed by render-figures.mjs.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
    frameWatcher, openGame, openStoredLevel, roundEnd, screenshot, servedBrowser, startHeldRace, state,
    takeFrames, waitGameSeconds,
} from "./harness.mjs";

const shared = servedBrowser();

const sizes = [
    ["phone", { width: 390, height: 844 }, { hasTouch: true, isMobile: true }],
    ["desktop", { width: 1280, height: 800 }, {}],
];
/// Level 1 (6 runners) and level 10 (12 runners), with the most a frame of each may make.
const levels = [
    { level: 1, maxDraws: 60, maxCalls: 400 },
    { level: 10, maxDraws: 100, maxCalls: 400 },
];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const max = (values) => values.reduce((a, b) => Math.max(a, b), 0);

describe("drawing a frame", () => {
    test("a race frame stays within its draws and WebGL calls, at a phone's and a desktop's size", async () => {
        for (const [label, viewport, options] of sizes) {
            for (const { level, maxDraws, maxCalls } of levels) {
                const where = `level ${level}, ${label} ${viewport.width}x${viewport.height}`;
                const { context, page } = await openGame(shared.browser, shared.server.origin, viewport,
                                                         { ...options, initScript: frameWatcher(true) });
                await openStoredLevel(page, level);
                await screenshot(page, `render-level${level}-${label}-menu`);
                const release = await startHeldRace(page, options.hasTouch === true);
                await takeFrames(page);
                await waitGameSeconds(page, 4);
                const frames = await takeFrames(page);
                await screenshot(page, `render-level${level}-${label}`);
                await release();

                assert.ok(frames.length >= 10, `${where}: only ${frames.length} frames drew`);
                assert.ok((await state(page)).time > 4, `${where}: the race did not run`);
                const draws = frames.map((f) => f.draws), calls = frames.map((f) => f.calls);
                const busiest = frames.find((f) => f.calls === max(calls));
                console.log(`${where}: ${frames.length} frames; draws a frame median ${median(draws)}, max ${max(draws)}; ` +
                            `WebGL calls a frame median ${median(calls)}, max ${max(calls)}\n` +
                            `  the busiest frame's calls: ${JSON.stringify(busiest.names)}`);
                assert.ok(max(draws) > 0, `${where}: no frame drew anything`);
                assert.ok(max(draws) <= maxDraws, `${where}: a frame made ${max(draws)} draws (at most ${maxDraws})`);
                assert.ok(max(calls) <= maxCalls, `${where}: a frame made ${max(calls)} WebGL calls (at most ${maxCalls})`);
                assert.deepEqual(page.problems, [], where);
                await context.close();
            }
        }
    });

    test("the end of a round, with its celebration, stays within the same bounds", async () => {
        const { level, maxDraws, maxCalls } = levels[0];
        const { context, page } = await openGame(shared.browser, shared.server.origin, sizes[1][1],
                                                 { initScript: frameWatcher(true) });
        await openStoredLevel(page, level);
        const release = await startHeldRace(page, false);
        const ending = await roundEnd(page);
        await release();
        await takeFrames(page);
        await waitGameSeconds(page, 0.6);
        await screenshot(page, `render-level${level}-desktop-end`);
        await waitGameSeconds(page, 1);
        const frames = await takeFrames(page);
        const draws = frames.map((f) => f.draws), calls = frames.map((f) => f.calls);
        console.log(`level ${level} after the round (${ending}): ${frames.length} frames; draws a frame max ${max(draws)}; ` +
                    `WebGL calls a frame max ${max(calls)}`);
        assert.ok(frames.length > 0, "no frame drew after the round");
        assert.ok(max(draws) <= maxDraws, `a frame made ${max(draws)} draws (at most ${maxDraws})`);
        assert.ok(max(calls) <= maxCalls, `a frame made ${max(calls)} WebGL calls (at most ${maxCalls})`);
        assert.deepEqual(page.problems, []);
        await context.close();
    });
});
