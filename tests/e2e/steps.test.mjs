// The page steps the game at the headless program's fixed frame time: a
// round the player plays in the page, recorded, plays the same at 30, 60 and
// 144 Hz, and `race play` plays the same round from the recording.
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, test } from "node:test";
import { displayRate, element, openGame, playHeldRound, repo, runRace, servedBrowser, state, waitForState } from "./harness.mjs";

const shared = servedBrowser();
const small = { width: 360, height: 640 };
const seed = 11;

/// Waits for a number of the game's steps (1/60 s each) to have run.
function waitSteps(page, steps) {
    return waitForState(page, (s) => s.frames >= steps, 240000);
}

/// The player's round in the page at 60 Hz: start, then hold and let go a
/// few times, as a hand would, until the round has ended; the page stands
/// still there and gives its recording and its report.
async function playRecorded() {
    const { context, page } = await openGame(shared.browser, shared.server.origin, small,
                                             { query: `?seed=${seed}`, initScript: displayRate(60) });
    try {
        return await playHeldRound(page, { x: 180, y: 400 });
    } finally {
        await context.close();
    }
}

/// The recorded round replayed in the page at `hertz`, up to the same step.
async function replayAt(hertz, recorded) {
    const query = `?seed=${seed}&steps=${recorded.frames}&replay=${encodeURIComponent(recorded.input)}`;
    const { context, page } = await openGame(shared.browser, shared.server.origin, small,
                                             { query, initScript: displayRate(hertz) });
    try {
        const done = await waitSteps(page, recorded.frames);
        assert.equal(done.replaying, true);
        return done;
    } finally {
        await context.close();
    }
}

describe("fixed steps", () => {
    test("an address with a bad seed, replay, steps or breaks says so and plays as usual", async () => {
        const query = "?seed=12abc&replay=" + encodeURIComponent("1.0 jump\n") + "&steps=-3&breaks=soon";
        const { context, page } = await openGame(shared.browser, shared.server.origin, small, { query });
        const notices = await page.locator(".notice").allTextContents();
        for (const word of ["seed", "replay", "steps", "breaks"])
            assert.ok(notices.some((text) => text.includes(`address's ${word}`)), `${word}: ${JSON.stringify(notices)}`);
        assert.ok(notices.some((text) => text.includes("line 1")), "the script's fault is named");
        const before = await state(page);
        assert.equal(before.replaying, false);
        await element(page, "Canvas/MenuPanel/StartButton").click();
        await page.waitForSelector('[data-path="Canvas/UIPanel"]', { state: "visible", timeout: 60000 });
        assert.deepEqual(page.problems, []);
        await context.close();
    });

    test("a recorded round plays the same at 30, 60 and 144 Hz, and as race play plays it", async () => {
        const recorded = await playRecorded();
        const round = recorded.report.rounds[0];
        assert.notEqual(round.outcome, "unfinished", JSON.stringify(recorded.report));
        assert.ok(round.qualified.length > 0);
        assert.match(recorded.input, /click Canvas\/MenuPanel\/StartButton\n/);
        assert.ok(recorded.input.split("\n").filter((line) => line.endsWith(" press")).length >= 2);
        console.log(`recorded: ${recorded.frames} steps, ${JSON.stringify(recorded.report)}`);

        for (const hertz of [30, 60, 144]) {
            const replayed = await replayAt(hertz, recorded);
            assert.deepEqual(replayed.report, recorded.report, `${hertz} Hz`);
            // A frame runs the steps its time asks: about 60 / hertz a frame.
            const perPicture = replayed.frames / replayed.pictures;
            assert.ok(Math.abs(perPicture - 60 / hertz) < 0.1 * (60 / hertz), `${hertz} Hz: ${perPicture} steps a picture`);
        }

        const folder = mkdtempSync(join(tmpdir(), "race-steps-"));
        const script = join(folder, "input.txt");
        writeFileSync(script, recorded.input);
        const output = await runRace(["play", join(repo, "levels"), "--level", "0", "--seed", String(seed),
                                      "--input", script, "--frames", String(recorded.frames), "--report", "json",
                                      "--config-url", `${shared.server.origin}/config/remote.json`]);
        const native = JSON.parse(output.trim().split("\n").at(-1));
        assert.deepEqual(native, recorded.report);
    });
});
