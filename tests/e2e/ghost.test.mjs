// Your best run as a ghost: the page keeps the record of the player's best
// first round of a level and races it beside them when the level comes again.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { displayRate, openGame, playHeldRound, runRace, screenshot, servedBrowser, state, waitForFirstFrame,
         waitForState } from "./harness.mjs";

const shared = servedBrowser();
const small = { width: 390, height: 844 };
const seed = 23;

describe("ghost of your best run", () => {
    const lines = [];  // the recorded round's line and its ghost's, from the first test
    const made = {};  // the first test's record and the page's report of its round
    test("a recorded round comes back as a ghost on its own line, and the race plays the same with it or without", async () => {
        const { context, page } = await openGame(shared.browser, shared.server.origin, small,
                                                 { query: `?seed=${seed}`, initScript: displayRate(60) });
        try {
            const recorded = await playHeldRound(page, { x: 195, y: 600 });
            assert.notEqual(recorded.report.rounds[0].outcome, "unfinished");
            assert.equal(recorded.ghost.lastError, "", "the round makes a record");
            assert.ok(recorded.ghost.lastRecord.length > 0);
            assert.equal(recorded.ghost.ghostLine, undefined, "no ghost the first time");
            const stored = await page.evaluate(() => localStorage.getItem("race-game/GhostRun1"));
            assert.equal(stored, "s:" + recorded.ghost.lastRecord);
            made.record = recorded.ghost.lastRecord;
            made.report = recorded.report;

            // The same round again, from its input, with the ghost shown and then hidden.
            const address = `?seed=${seed}&steps=${recorded.frames}&replay=${encodeURIComponent(recorded.input)}`;
            for (const shown of [true, false]) {
                await page.evaluate((hidden) => localStorage.setItem("race-game/GhostsHidden", "i:" + hidden), shown ? 0 : 1);
                await page.goto(shared.server.origin + "/" + address);
                await waitForFirstFrame(page);
                if (shown) {
                    await waitForState(page, (s) => s.ghost.step >= 1300, 240000);
                    await screenshot(page, "ghost-phone");
                }
                const replayed = await waitForState(page, (s) => s.frames >= recorded.frames, 240000);
                assert.deepEqual(replayed.report, recorded.report, `ghost shown: ${shown}`);
                assert.equal(replayed.ghost.shown, shown);
                assert.deepEqual(replayed.ghost.line, recorded.ghost.line, "the player's own line");
                lines.push({ recorded: recorded.ghost.line, ghost: replayed.ghost.ghostLine });
            }
            assert.deepEqual(page.problems, []);
        } finally {
            await context.close();
        }
    });

    // The ghost plays in a world of its own that opens the level directly; the
    // page's level comes after the boot scene. Each scene counts its physics
    // ticks from its own first frame, so both lines are the same step for step.
    test("the ghost's positions at fixed steps are those of the recorded round", () => {
        assert.ok(lines.length > 0);
        for (const { recorded, ghost } of lines) {
            assert.ok(recorded.length > 10, `a line of ${recorded.length} points`);
            assert.deepEqual(ghost.slice(0, recorded.length), recorded);
        }
    });

    // The record says all the round needs: the headless program plays it to
    // the round the page reported, the same runners qualifying in the same
    // order. A report's "level" is the scene it began in and its seconds
    // count from there: the page's began in the boot scene (index 0, one
    // frame before the level's), the headless replay opens the level itself.
    test("the headless program plays the page's record to the page's round", async () => {
        assert.ok(made.record, "the first test made a record");
        const output = await runRace(["play", "levels", "--ghost", made.record, "--report", "json"]);
        const round = ({ outcome, qualified, eliminated }) => ({ outcome, qualified, eliminated });
        const report = JSON.parse(output.trim().split("\n").pop());
        assert.equal(report.rounds.length, 1);
        assert.deepEqual(round(report.rounds[0]), round(made.report.rounds[0]));
    });
});
