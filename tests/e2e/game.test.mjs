// The game in a real browser, as a player meets it: the menu, the name, the
// countdown, the hold to run, the end of a round, a hidden tab, and names
// that look like markup. Every test leaves a screenshot in screenshots/.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
    desktop, element, servedBrowser, openGame, phone, playerMeter, screenshot, state,
    waitForFirstFrame, waitForState, waitGameSeconds,
} from "./harness.mjs";

const shared = servedBrowser();

const menu = "Canvas/MenuPanel";
const startButton = `${menu}/StartButton`;

/// Whether the element of a widget path is shown (it and its ancestors).
function shown(page, path) {
    return page.evaluate((p) => {
        const found = document.querySelector(`[data-path="${p}"]`);
        return found !== null && found.checkVisibility();
    }, path);
}

async function typeName(page, name) {
    await element(page, `${menu}/NameButton`).click();
    const field = element(page, "Canvas/NamePanel/NameInput");
    await field.fill(name);
    await element(page, "Canvas/NamePanel/SaveButton").click();
}

/// Waits for a widget's text: the HUD follows the game at its next frame.
async function waitForText(page, path, text) {
    await page.waitForFunction(([p, t]) => document.querySelector(`[data-path="${p}"]`)?.textContent === t,
                               [path, text], { timeout: 10000 });
}

/// Start, then every countdown picture seen until the race HUD shows (and
/// the pictures on it, in that frame).
async function startAndWatchCountdown(page) {
    await element(page, startButton).click();
    return page.evaluate(() => new Promise((resolve) => {
        const seen = [];
        const hud = () => document.querySelector('[data-path="Canvas/UIPanel"]');
        (function look() {
            for (const picture of document.querySelectorAll(".hud-image")) {
                if (picture.checkVisibility() && seen.at(-1) !== picture.dataset.sprite) seen.push(picture.dataset.sprite);
            }
            if (hud()?.checkVisibility()) resolve(seen);
            else requestAnimationFrame(look);
        })();
    }));
}

async function startRace(page) {
    await element(page, startButton).click();
    await waitForState(page, () => true);
    await page.waitForSelector('[data-path="Canvas/UIPanel"]', { state: "visible", timeout: 20000 });
}

describe("the web build", () => {
    test("the menu shows the level and the stored name, on a phone and on a desktop", async () => {
        for (const [label, viewport] of [["phone", phone], ["desktop", desktop]]) {
            const { context, page } = await openGame(shared.browser, shared.server.origin, viewport);
            await page.evaluate(() => localStorage.setItem("race-game/PlayerName", "s:Ada"));
            await page.reload();
            await waitForFirstFrame(page);
            await page.waitForSelector('[data-path="Canvas/NameText"]:has-text("Ada")');
            assert.equal(await element(page, "Canvas/LevelText").textContent(), "Race 1 · Round 1 of 2");
            assert.equal(await element(page, "Canvas/NameText").textContent(), "Ada");

            // Every control of the menu is on screen, big enough for a finger, and apart.
            const boxes = [];
            for (const button of await page.locator(`[data-path^="${menu}/"][data-kind="button"]`).all()) {
                const box = await button.boundingBox();
                assert.ok(box.width >= 48 && box.height >= 48, `${label}: ${JSON.stringify(box)} is too small`);
                assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width &&
                          box.y + box.height <= viewport.height, `${label}: ${JSON.stringify(box)} is off screen`);
                for (const other of boxes) {
                    const apart = box.x >= other.x + other.width || other.x >= box.x + box.width ||
                                  box.y >= other.y + other.height || other.y >= box.y + box.height;
                    assert.ok(apart, `${label}: controls overlap`);
                }
                boxes.push(box);
            }
            for (const control of ["StartButton", "NameButton", "PrivacyButton", "QuitButton"])
                assert.ok(await shown(page, `${menu}/${control}`), control);
            await screenshot(page, `menu-${label}`);
            assert.deepEqual(page.problems, []);
            await context.close();
        }
    });

    test("a changed name survives a reload", async () => {
        const { context, page } = await openGame(shared.browser, shared.server.origin);
        await typeName(page, "Zoë 🚗");
        await waitForText(page, "Canvas/NameText", "Zoë 🚗");
        await page.waitForSelector(`[data-path="${startButton}"]`, { state: "visible" });
        await page.reload();
        await waitForFirstFrame(page);
        await waitForText(page, "Canvas/NameText", "Zoë 🚗");
        await screenshot(page, "name-after-reload");
        await context.close();
    });

    test("a name that looks like markup shows as plain text and runs nothing", async () => {
        const { context, page } = await openGame(shared.browser, shared.server.origin);
        // Typed into the name field (which keeps 16 characters) ...
        await typeName(page, "<b>bold</b>");
        await waitForText(page, "Canvas/NameText", "<b>bold</b>");
        assert.equal(await page.locator("#hud b").count(), 0);
        // ... and stored whole, as a store changed by hand would hold it.
        const name = "<img src=x onerror=alert(1)>";
        await page.evaluate((n) => localStorage.setItem("race-game/PlayerName", "s:" + n), name);
        await page.reload();
        await waitForFirstFrame(page);
        await waitForText(page, "Canvas/NameText", name);
        await page.waitForTimeout(500);
        assert.equal(await page.locator("img").count(), 0, "no element came of the name");
        assert.deepEqual(page.dialogs, []);
        assert.deepEqual(page.problems, []);
        await screenshot(page, "markup-name");
        await context.close();
    });

    test("start counts 3, 2, 1, then the race HUD comes with GO!", async () => {
        const { context, page } = await openGame(shared.browser, shared.server.origin);
        const seen = await startAndWatchCountdown(page);
        await screenshot(page, "race-go");
        assert.deepEqual(seen, ["countdown-3", "countdown-2", "countdown-1", "countdown-go"]);
        assert.equal(await element(page, "Canvas/UIPanel/Go").textContent(), "GO!");
        assert.equal(await shown(page, startButton), false);
        // One meter per runner, the player's among them.
        assert.equal(await page.locator(".hud-slider").count(), 6);
        assert.equal(await page.locator(".hud-slider.is-player").count(), 1);
        await screenshot(page, "race-hud");
        await context.close();
    });

    test("holding the pointer runs, and letting go or a cancelled pointer stops", async () => {
        const { context, page } = await openGame(shared.browser, shared.server.origin);
        await startRace(page);
        const atStart = await playerMeter(page);
        await page.mouse.move(200, 600);
        await page.mouse.down();
        await waitGameSeconds(page, 1.5);
        const held = await playerMeter(page);
        assert.ok(held > atStart + 1, `the meter moved from ${atStart} to ${held}`);
        await screenshot(page, "running");
        await page.mouse.up();
        await waitGameSeconds(page, 0.3);
        const stopped = await playerMeter(page);
        await waitGameSeconds(page, 1);
        assert.ok(Math.abs((await playerMeter(page)) - stopped) < 0.2, "the runner stood still once released");

        // A pointer the browser cancels (a system gesture) ends the hold too.
        await page.mouse.down();
        await waitGameSeconds(page, 0.3);
        assert.equal((await state(page)).holding, true);
        await page.evaluate(() => window.dispatchEvent(new PointerEvent("pointercancel", { pointerId: 1, isPrimary: true })));
        assert.equal((await state(page)).holding, false);
        await page.mouse.up();
        await context.close();
    });

    test("a hidden tab pauses the race and releases the hold", async () => {
        const { context, page } = await openGame(shared.browser, shared.server.origin);
        await startRace(page);
        await page.mouse.move(200, 600);
        await page.mouse.down();
        await waitGameSeconds(page, 0.5);
        const setVisibility = (hidden) => page.evaluate((h) => {
            Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
            document.dispatchEvent(new Event("visibilitychange"));
        }, hidden);
        await setVisibility(true);
        const paused = await state(page);
        assert.equal(paused.paused, true);
        assert.equal(paused.holding, false);
        const meter = await playerMeter(page);
        await page.waitForTimeout(1000);
        const later = await state(page);
        assert.equal(later.time, paused.time, "game time stood still");
        assert.equal(later.frames, paused.frames);
        assert.equal(await playerMeter(page), meter);
        await screenshot(page, "hidden-tab");

        await setVisibility(false);
        await page.mouse.up();
        const back = await waitForState(page, (s) => s.time > paused.time + 0.2);
        assert.equal(back.paused, false);
        // Back from the background the runner waits for a new hold.
        assert.equal(back.holding, false);
        await context.close();
    });

    test("the remote document comes from the page's own origin; the game's log only with ?log=1", async () => {
        const quiet = await openGame(shared.browser, shared.server.origin);
        await startRace(quiet.page);
        assert.deepEqual(quiet.page.lines.filter((line) => line === "changecamera!!" || line.startsWith("json{")), []);
        await quiet.context.close();

        const { context, page } = await openGame(shared.browser, shared.server.origin, phone, { query: "?log=1" });
        await page.waitForFunction(() => true);
        const deadline = Date.now() + 15000;
        while (!page.lines.some((line) => line.startsWith("json{")) && Date.now() < deadline) await page.waitForTimeout(100);
        assert.ok(page.requests.includes(shared.server.origin + "/config/remote.json"), "the page asked its own server");
        const document = page.lines.find((line) => line.startsWith("json{"));
        assert.ok(document, "the game received the document");
        assert.ok(!page.lines.some((line) => line.startsWith("remote configuration not applied")), document);
        assert.deepEqual(context.elsewhere, [], "nothing left the origin");
        await screenshot(page, "remote-document");
        await context.close();
    });

    test("privacy policy opens a new tab; quit says goodbye", async () => {
        const { context, page } = await openGame(shared.browser, shared.server.origin);
        const opened = context.waitForEvent("page");
        await element(page, `${menu}/PrivacyButton`).click();
        await opened;
        await page.waitForTimeout(300);
        assert.equal(context.elsewhere.length, 1);
        assert.match(context.elsewhere[0], /^https:\/\/.*privacy/);
        await element(page, `${menu}/QuitButton`).click();
        await page.waitForSelector('[data-overlay="goodbye"]');
        const frames = (await state(page)).frames;
        await page.waitForTimeout(300);
        assert.equal((await state(page)).frames, frames, "the game stopped");
        await screenshot(page, "goodbye");
        await context.close();
    });

    test("an interstitial can be closed only after its count, and reports its close", async () => {
        const { context, page } = await openGame(shared.browser, shared.server.origin);
        await page.evaluate(() => {
            window.closes = [];
            Module._race_overlay_closed = (id, completed) => window.closes.push([id, completed]);
            RaceOverlays.interstitial(7, 2);
        });
        const overlay = page.locator('[data-overlay="interstitial"]');
        await overlay.waitFor();
        assert.equal(await overlay.locator(".overlay-close").count(), 0, "no close control during the count");
        await screenshot(page, "interstitial");
        const close = overlay.locator(".overlay-close");
        await close.waitFor({ timeout: 5000 });
        const box = await close.boundingBox();
        assert.ok(box.width >= 48 && box.height >= 48);
        await close.click();
        assert.equal(await overlay.count(), 0);
        assert.deepEqual(await page.evaluate(() => window.closes), [[7, 1]]);
        await context.close();
    });

    test("holding to the end finishes the round on the win or the fail panel", async () => {
        // Breaks paced to none at all: the first round's end may bring one.
        const { context, page } = await openGame(shared.browser, shared.server.origin, phone, { query: "?breaks=0" });
        await startRace(page);
        await page.mouse.move(200, 600);
        await page.mouse.down();
        const panel = await page.waitForFunction(() => {
            for (const name of ["WinPanel", "FailPanel"]) {
                const found = document.querySelector(`[data-path="Canvas/${name}"]`);
                if (found?.checkVisibility()) return name;
            }
            return false;
        }, null, { timeout: 150000, polling: 250 });
        await page.mouse.up();
        const ending = await panel.jsonValue();
        assert.ok(["WinPanel", "FailPanel"].includes(ending));
        await screenshot(page, "round-end");

        // Next after a win, retry after a loss: the interstitial comes first,
        // and its close loads the next round (the panel goes with the old scene).
        const control = ending === "WinPanel" ? "Canvas/WinPanel/NextButton" : "Canvas/FailPanel/RetryButton";
        await element(page, control).click();
        const ad = page.locator('[data-overlay="interstitial"]');
        await ad.waitFor({ state: "visible", timeout: 10000 });
        await screenshot(page, "interstitial");
        assert.ok(await element(page, `Canvas/${ending}`).isVisible(), "the round waits for the ad");
        const close = page.locator('[data-overlay="interstitial"] .overlay-close');
        await close.waitFor({ state: "visible", timeout: 15000 });
        await close.click();
        await page.waitForSelector(`[data-path="Canvas/${ending}"]`, { state: "hidden", timeout: 20000 });
        assert.equal(await ad.count(), 0);
        await screenshot(page, "next-round");
        assert.deepEqual(page.problems, []);
        await context.close();
    });
});
