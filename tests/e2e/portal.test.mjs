// The portal layer: the game tells the portal when play starts and stops,
// asks for commercial breaks only as portals pace them, and stands still
// and silent while a break is up.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { displayRate, element, openGame, phone, servedBrowser, state, waitForState } from "./harness.mjs";

const shared = servedBrowser();

function events(page) { return page.evaluate(() => RacePortal.events()); }

/// Start, then hold until the round ends; the panel's move control is pressed.
async function playRoundAndMoveOn(page) {
    await element(page, "Canvas/MenuPanel/StartButton").click();
    await page.waitForSelector('[data-path="Canvas/UIPanel"]', { state: "visible", timeout: 60000 });
    await page.mouse.move(200, 600);
    await page.mouse.down();
    const ending = await (await page.waitForFunction(() => {
        for (const name of ["WinPanel", "FailPanel"])
            if (document.querySelector(`[data-path="Canvas/${name}"]`)?.checkVisibility()) return name;
        return false;
    }, null, { timeout: 240000, polling: 250 })).jsonValue();
    await page.mouse.up();
    await page.waitForTimeout(200);
    await element(page, ending === "WinPanel" ? "Canvas/WinPanel/NextButton" : "Canvas/FailPanel/RetryButton").click();
    return ending;
}

describe("the portal layer", () => {
    test("a commercial break after a round: gameplay stops, the game stands still and silent, then goes on", async () => {
        const { context, page } = await openGame(shared.browser, shared.server.origin, phone,
                                                 { query: "?breaks=0&seed=11", initScript: displayRate(60) });
        // A touch lets the page make sound, so that the break has something to silence.
        await page.mouse.click(195, 300);
        await page.waitForFunction(() => RaceAudio.stats().state === "running");
        const ending = await playRoundAndMoveOn(page);
        await page.locator('[data-overlay="interstitial"]').waitFor({ state: "visible", timeout: 10000 });
        const during = await state(page);
        assert.equal(during.adShowing, true);
        assert.equal(await page.evaluate(() => RaceAudio.stats().state), "suspended");
        await page.waitForTimeout(500);
        assert.equal((await state(page)).frames, during.frames, "no step while the ad shows");
        const close = page.locator('[data-overlay="interstitial"] .overlay-close');
        await close.waitFor({ state: "visible", timeout: 15000 });
        await close.click();
        await waitForState(page, (s) => !s.adShowing && s.frames > during.frames + 10);
        await page.waitForFunction(() => RaceAudio.stats().state === "running");
        // After a win the repeated round starts by itself; after a loss the retry shows the menu.
        if (ending === "FailPanel") await element(page, "Canvas/MenuPanel/StartButton").click();
        await page.waitForSelector('[data-path="Canvas/UIPanel"]', { state: "visible", timeout: 60000 });
        await waitForState(page, () => true);
        assert.deepEqual(await events(page),
                         ["gameplayStart", "gameplayStop", "commercialBreak", "commercialBreakDone", "gameplayStart"]);
        await context.close();
    });

    test("by default no break before three minutes of play: the next round comes at once", async () => {
        const { context, page } = await openGame(shared.browser, shared.server.origin, phone, { initScript: displayRate(60) });
        const before = await state(page);
        await playRoundAndMoveOn(page);
        // The move loads the next scene without an ad (a repeated round starts its countdown, a retry shows the menu).
        await waitForState(page, (s) => s.frames > before.frames && !s.adShowing &&
                                        s.playSinceBreak > 0 && s.sceneName !== "", 30000);
        await page.waitForTimeout(500);
        assert.equal(await page.locator("[data-overlay]").count(), 0, "no ad came");
        assert.ok(!(await events(page)).includes("commercialBreak"));
        assert.ok((await state(page)).playSinceBreak < 180);
        await context.close();
    });

    test("a shareable address carries its parameters on the page's own address", async () => {
        const { context, page } = await openGame(shared.browser, shared.server.origin, phone);
        const url = await page.evaluate(() => RacePortal.shareableUrl({ seed: 7, level: "3 & 4" }));
        assert.equal(url, `${shared.server.origin}/?seed=7&level=3+%26+4`);
        await context.close();
    });
});
