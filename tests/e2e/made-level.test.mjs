// A made level in a real browser, as a phone plays it: level 13 opened the
// way the game reopens a level (the stored "Levels" setting), started with a
// tap, held with a finger to the round's end. The race's picture on the way
// is saved to be looked at: what is coming must show.
import assert from "node:assert/strict";
import { performance } from "node:perf_hooks";
import { describe, test } from "node:test";
import { element, levelLabel, openGame, openStoredLevel, phone, roundEnd, screenshot, servedBrowser, startHeldRace,
         waitGameSeconds } from "./harness.mjs";

const shared = servedBrowser();

/// Milliseconds from reopening the page on level n to its menu's label.
async function timedOpen(page, n) {
    const started = performance.now();
    await openStoredLevel(page, n);
    return performance.now() - started;
}

describe("a made level", () => {
    test("level 13 plays to its end on a phone held with a finger", async (t) => {
        const { context, page } = await openGame(shared.browser, shared.server.origin, phone,
                                                 { hasTouch: true, isMobile: true });
        // The handmade level before it opens the same way without the making:
        // the difference is about what the page spends making level 13.
        const handmade = await timedOpen(page, 12);
        const made = await timedOpen(page, 13);
        t.diagnostic(`reopened on level 12 in ${handmade.toFixed(0)} ms, on made level 13 in ${made.toFixed(0)} ms`);
        assert.equal(await element(page, "Canvas/LevelText").textContent(), levelLabel(13));

        const release = await startHeldRace(page, true);
        // Two moments of the run: the opening, and on among the obstacles.
        await waitGameSeconds(page, 4);
        await screenshot(page, "level-13-phone-opening");
        await waitGameSeconds(page, 8);
        await screenshot(page, "level-13-phone-race");
        const ending = await roundEnd(page);
        await release();
        assert.ok(["WinPanel", "FailPanel"].includes(ending), ending);
        assert.equal(await element(page, "Canvas/LevelText").textContent(), levelLabel(13));
        await screenshot(page, "level-13-phone-end");
        assert.deepEqual(page.problems, []);
        await context.close();
    });
});
