// Every level of the build in a real browser: each one's menu opens with its
// label (and so does the level after the last), and a level past the first
// two plays to its end. A level is opened
// the way the game itself reopens one, through the stored "Levels" setting.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";
import { element, levelLabel, openGame, openStoredLevel, repo, roundEnd, screenshot, servedBrowser } from "./harness.mjs";

const shared = servedBrowser();

/// The level scenes of scenes.json: from index 1 on while the names start
/// with "Level" (the game counts them so); level n is index n.
function levelIndices() {
    const { scenes } = JSON.parse(readFileSync(join(repo, "levels/scenes.json"), "utf8"));
    const levels = [];
    for (let index = 1; index < scenes.length && scenes[index].name.startsWith("Level"); ++index) levels.push(index);
    return levels;
}

describe("the levels", () => {
    test("every level's menu opens with its label", async () => {
        const levels = levelIndices();
        assert.ok(levels.length >= 1, "scenes.json lists no level");
        const { context, page } = await openGame(shared.browser, shared.server.origin);
        for (const n of levels) {
            await openStoredLevel(page, n);
            assert.equal(await element(page, "Canvas/LevelText").textContent(), levelLabel(n));
            assert.ok(await element(page, "Canvas/MenuPanel/StartButton").isVisible(), `level ${n}: no start control`);
        }
        // Past the last level the number goes on counting, on a scene of an earlier level.
        await openStoredLevel(page, levels.length + 1);
        assert.ok(await element(page, "Canvas/MenuPanel/StartButton").isVisible(), "no start control past the last level");
        assert.deepEqual(page.problems, []);
        await context.close();
    });

    test("a level past the first two plays to its end", async (t) => {
        const later = levelIndices().filter((n) => n > 2);
        if (later.length === 0) {
            t.skip("scenes.json has no level past level 2 yet");
            return;
        }
        const n = later.at(-1);
        const { context, page } = await openGame(shared.browser, shared.server.origin);
        await openStoredLevel(page, n);
        await element(page, "Canvas/MenuPanel/StartButton").click();
        await page.waitForSelector('[data-path="Canvas/UIPanel"]', { state: "visible", timeout: 20000 });
        // Held from the start to the end: the runner goes as fast as it can.
        await page.mouse.move(200, 600);
        await page.mouse.down();
        const ending = await roundEnd(page);
        await page.mouse.up();
        assert.ok(["WinPanel", "FailPanel"].includes(ending));
        assert.equal(await element(page, "Canvas/LevelText").textContent(), levelLabel(n));
        await screenshot(page, `level-${n}-end`);
        assert.deepEqual(page.problems, []);
        await context.close();
    });
});
