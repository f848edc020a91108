// The page as a player meets it on a phone (touch) and on a desktop (mouse
// and keyboard): a HUD whose texts, meters and controls never collide and
// stay readable, a release that never presses what appeared under the
// finger, sound after the first touch, the hint, the pause, the results,
// sharing and rating, and a notice when nothing can be stored.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
    element, servedBrowser, openGame, screenshot, state, waitForState, waitGameSeconds,
} from "./harness.mjs";

const shared = servedBrowser();

const touch = { hasTouch: true, isMobile: true };
const sizes = [
    ["320x480", { width: 320, height: 480 }, touch],
    ["390x844", { width: 390, height: 844 }, touch],
    ["844x390", { width: 844, height: 390 }, touch],
    ["768x1024", { width: 768, height: 1024 }, touch],
    ["1280x800", { width: 1280, height: 800 }, {}],
    // The extremes of the aspect ratios a portal may give the game: 9:32 and 32:9.
    ["360x1280", { width: 360, height: 1280 }, touch],
    ["1280x360", { width: 1280, height: 360 }, {}],
];
const startButton = "Canvas/MenuPanel/StartButton";
const raceHud = '[data-path="Canvas/UIPanel"]';

/// What a player can see of the HUD: each visible text's own box (its
/// plate), each meter row, each control; with the colours that decide
/// whether the text is readable.
function visibleParts(page) {
    return page.evaluate(() => {
        const box = (node) => {
            const r = node.getBoundingClientRect();
            return { x: r.x, y: r.y, width: r.width, height: r.height };
        };
        const seen = (node) => node.checkVisibility() && node.getBoundingClientRect().width > 0;
        const label = (node) => node.closest("[data-path]")?.dataset.path ?? node.id;
        const parts = [];
        for (const node of document.querySelectorAll("#hud .hud-text, #hint .plate, #results p")) {
            if (!seen(node) || node.textContent.trim() === "") continue;
            // The colour behind the text: the first box with a background, itself or a container.
            let behind = "rgba(0, 0, 0, 0)";
            for (let at = node; at && at !== document.body; at = at.parentElement) {
                const colour = getComputedStyle(at).backgroundColor;
                if (colour !== "rgba(0, 0, 0, 0)" && colour !== "transparent") {
                    behind = colour;
                    break;
                }
            }
            parts.push({ kind: "text", name: label(node), text: node.textContent, ...box(node),
                         color: getComputedStyle(node).color, behind, inButton: !!node.closest("button") });
        }
        for (const node of document.querySelectorAll("#hud .hud-slider"))
            if (seen(node)) parts.push({ kind: "meter", name: label(node), player: node.classList.contains("is-player"), ...box(node) });
        for (const node of document.querySelectorAll("#hud button, #corner-control"))
            if (seen(node)) parts.push({ kind: "control", name: label(node), ...box(node) });
        return parts;
    });
}

function overlap(a, b) {
    const eps = 0.5;
    return a.x + eps < b.x + b.width && b.x + eps < a.x + a.width && a.y + eps < b.y + b.height && b.y + eps < a.y + a.height;
}

function channels(css) {
    const [r, g, b, a = 1] = css.match(/[\d.]+/g).map(Number);
    return { r, g, b, a };
}
function luminance({ r, g, b }) {
    const lin = (c) => (c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
/// The worst contrast of a text colour on a (perhaps see-through) plate, over white or black.
function worstContrast(text, plate) {
    const t = channels(text);
    const p = channels(plate);
    let worst = Infinity;
    for (const under of [255, 0]) {
        const mix = (c) => c * p.a + under * (1 - p.a);
        const back = { r: mix(p.r), g: mix(p.g), b: mix(p.b) };
        const [l1, l2] = [luminance(t), luminance(back)].sort((x, y) => y - x);
        worst = Math.min(worst, (l1 + 0.05) / (l2 + 0.05));
    }
    return worst;
}

/// Texts apart from texts, meters and controls; controls big enough, apart
/// and on screen; every text readable on what is behind it.
function checkLayout(parts, viewport, where) {
    const texts = parts.filter((p) => p.kind === "text" && !p.inButton);
    const meters = parts.filter((p) => p.kind === "meter");
    const controls = parts.filter((p) => p.kind === "control");
    for (const [i, a] of texts.entries()) {
        for (const b of [...texts.slice(i + 1), ...meters, ...controls])
            assert.ok(!overlap(a, b), `${where}: "${a.text}" overlaps ${b.kind} ${b.name} ${JSON.stringify([a, b])}`);
    }
    for (const [i, a] of controls.entries()) {
        assert.ok(a.width >= 48 && a.height >= 48, `${where}: ${a.name} is ${a.width}x${a.height}`);
        assert.ok(a.x >= 0 && a.y >= 0 && a.x + a.width <= viewport.width && a.y + a.height <= viewport.height,
                  `${where}: ${a.name} is off screen`);
        for (const b of controls.slice(i + 1)) assert.ok(!overlap(a, b), `${where}: ${a.name} overlaps ${b.name}`);
        for (const b of meters) assert.ok(!overlap(a, b), `${where}: ${a.name} overlaps meter ${b.name}`);
    }
    for (const text of parts.filter((p) => p.kind === "text")) {
        assert.ok(text.x >= 0 && text.x + text.width <= viewport.width + 0.5, `${where}: "${text.text}" is cut off`);
        const contrast = worstContrast(text.color, text.behind);
        assert.ok(contrast >= 4.5, `${where}: "${text.text}" has a contrast of ${contrast.toFixed(2)}`);
    }
}

async function tap(page, path) {
    await element(page, path).waitFor({ state: "visible" });
    const box = await element(page, path).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

async function touchDown(session, x, y) {
    await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
}
async function touchUp(session) {
    await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

function audio(page) { return page.evaluate(() => RaceAudio.stats()); }

describe("the page on a phone and a desktop", () => {
    test("HUD texts never overlap texts, meters or controls, and stay readable, at every size", async () => {
        for (const [label, viewport, options] of sizes) {
            const { context, page } = await openGame(shared.browser, shared.server.origin, viewport, options);
            await page.waitForSelector('[data-path="Canvas/NameText"]:has-text("Player")');
            checkLayout(await visibleParts(page), viewport, `${label} menu`);
            await screenshot(page, `layout-menu-${label}`);

            // The name panel: its field holds 16 characters without clipping.
            await element(page, "Canvas/MenuPanel/NameButton").click();
            const field = element(page, "Canvas/NamePanel/NameInput");
            await field.fill("WWWWWWWWWWWWWWWW");
            const clipped = await field.evaluate((input) => input.scrollWidth > input.clientWidth + 1);
            assert.equal(clipped, false, `${label}: the name field cuts 16 characters`);
            checkLayout(await visibleParts(page), viewport, `${label} name panel`);
            await element(page, "Canvas/NamePanel/BackButton").click();

            if (options.hasTouch) await tap(page, startButton);
            else await element(page, startButton).click();
            await page.waitForSelector(raceHud, { state: "visible", timeout: 20000 });
            await page.waitForSelector("#corner-control[data-control=pause]", { state: "visible" });
            await waitGameSeconds(page, 1);
            const race = await visibleParts(page);
            checkLayout(race, viewport, `${label} race`);
            // Where the next 30 m of the course are drawn, nothing of the HUD covers them.
            const { courseAhead } = await state(page);
            assert.ok(courseAhead.length >= 5, `${label}: the course ahead is on screen ${JSON.stringify(courseAhead)}`);
            for (const [x, y, width, height] of courseAhead)
                for (const part of race)
                    assert.ok(!overlap(part, { x, y, width, height }),
                              `${label}: ${part.kind} ${part.name} covers the course ahead at ${JSON.stringify([x, y, width, height])}`);
            assert.equal(race.filter((p) => p.kind === "meter" && p.player).length, 1, `${label}: the player's row shows`);
            for (const meter of race.filter((p) => p.kind === "meter"))
                assert.ok(meter.height >= 20, `${label}: a meter row of ${meter.height} px`);
            await screenshot(page, `layout-race-${label}`);
            assert.deepEqual(page.problems, []);
            await context.close();
        }
    });

    test("with touch, the release of a held run presses nothing that came up under the finger", async () => {
        const viewport = { width: 390, height: 844 };
        // Breaks paced to none at all: the first round's end may bring one.
        const { context, page } = await openGame(shared.browser, shared.server.origin, viewport, { ...touch, query: "?breaks=0" });
        await tap(page, startButton);
        await page.waitForSelector(raceHud, { state: "visible", timeout: 20000 });
        const session = await context.newCDPSession(page);
        // The finger goes down low in the middle, where the panels' controls come up.
        const finger = { x: viewport.width / 2, y: viewport.height - 40 };
        await touchDown(session, finger.x, finger.y);
        await waitForState(page, (s) => s.holding);
        const panel = await page.waitForFunction(() => {
            for (const name of ["WinPanel", "FailPanel"])
                if (document.querySelector(`[data-path="Canvas/${name}"]`)?.checkVisibility()) return name;
            return false;
        }, null, { timeout: 150000, polling: 250 });
        const ending = await panel.jsonValue();
        await page.waitForTimeout(300);
        // Next on the win panel; on the fail panel the lowest of Retry and Menu.
        const control = await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.closest("button[data-path]")?.dataset.path, finger);
        assert.match(control ?? "", new RegExp(`^Canvas/${ending}/`), "a control came up under the finger");

        await touchUp(session);
        // A click that a browser makes of that gesture after the release is refused as well.
        await page.evaluate(({ x, y }) => document.elementFromPoint(x, y).click(), finger);
        await page.waitForTimeout(400);
        assert.equal(await page.locator("[data-overlay=interstitial]").count(), 0, "no interstitial started");
        assert.ok(await element(page, `Canvas/${ending}`).isVisible(), "the panel waits for the player");

        // What the panel says: what happened, and the placings of the round.
        const results = await page.locator("#results p").allTextContents();
        assert.ok(results.length >= 2, JSON.stringify(results));
        assert.match(results[0], ending === "WinPanel" ? /You finished \d+(st|nd|rd|th)|Level \d+ cleared/ : /places filled/);
        // The player by the name the HUD shows ("Player" until one is chosen).
        assert.ok(results.slice(1).join(" ").includes(". Player"), JSON.stringify(results));
        if (ending === "WinPanel")
            assert.match(await element(page, "Canvas/EliminatedText").textContent(), / is eliminated$/);
        checkLayout(await visibleParts(page), viewport, "results");
        await screenshot(page, "touch-results");

        // A fresh tap takes it.
        await tap(page, control);
        await page.locator("[data-overlay=interstitial]").waitFor({ state: "visible", timeout: 10000 });
        assert.deepEqual(page.problems, []);
        await context.close();
    });

    test("sound starts with the first touch, cues the countdown, mutes, and stops within 2 s in a hidden tab", async () => {
        const { context, page } = await openGame(shared.browser, shared.server.origin, { width: 390, height: 844 }, touch);
        assert.equal((await audio(page)).state, "none", "no audio before the player touches the page");
        await page.touchscreen.tap(195, 420);
        await page.waitForFunction(() => RaceAudio.stats().loops.includes("music"));
        const first = await audio(page);
        assert.equal(first.state, "running");
        assert.ok(!first.names.includes("lose"), "the level does not open with the lost-race sound");

        // Muted on the menu, and still muted after a reload.
        const corner = page.locator("#corner-control[data-control=sound]");
        const box = await corner.boundingBox();
        await page.touchscreen.tap(box.x + 24, box.y + 24);
        await page.waitForFunction(() => RaceAudio.stats().state === "suspended");
        assert.equal((await state(page)).muted, true);
        await page.reload();
        await page.waitForSelector("body[data-first-frame]", { state: "attached" });
        await page.touchscreen.tap(195, 420);
        assert.equal((await audio(page)).muted, true);
        assert.equal(await page.locator("#corner-control").getAttribute("aria-pressed"), "true");
        const again = await page.locator("#corner-control").boundingBox();
        await page.touchscreen.tap(again.x + 24, again.y + 24);
        await page.waitForFunction(() => RaceAudio.stats().state === "running");

        await tap(page, startButton);
        await page.waitForSelector(raceHud, { state: "visible", timeout: 20000 });
        const session = await context.newCDPSession(page);
        await touchDown(session, 195, 600);
        await page.waitForFunction(() => RaceAudio.stats().loops.includes("footsteps"));
        const running = await audio(page);
        for (const cue of ["countdown", "go"]) assert.ok(running.names.includes(cue), `${cue} in ${running.names}`);
        await touchUp(session);
        await page.waitForFunction(() => !RaceAudio.stats().loops.includes("footsteps"));

        await touchDown(session, 195, 600);
        await page.waitForFunction(() => RaceAudio.stats().loops.includes("footsteps"));
        await page.evaluate(() => {
            Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
            document.dispatchEvent(new Event("visibilitychange"));
        });
        await page.waitForFunction(() => RaceAudio.stats().state === "suspended", null, { timeout: 2000 });
        const hidden = await state(page);
        assert.equal(hidden.paused, true);
        assert.equal(hidden.holding, false);
        await page.waitForTimeout(300);
        assert.equal((await state(page)).time, hidden.time, "the race stands still while hidden");
        await touchUp(session);
        await context.close();
    });

    test("with mouse and keyboard: the controls take the focus, the hint until the first run, and a pause that stops time and the hold, with the sound control", async () => {
        const { context, page } = await openGame(shared.browser, shared.server.origin, { width: 1280, height: 800 });
        // The keyboard alone reaches the start: a menu control has the focus, Tab goes on to the others.
        const focused = () => page.evaluate(() => document.activeElement?.dataset?.path ?? document.activeElement?.id ?? "");
        await page.waitForFunction(() => document.activeElement?.matches?.("#hud button"));
        for (let i = 0; i < 12 && (await focused()) !== startButton; i++) await page.keyboard.press("Tab");
        assert.equal(await focused(), startButton);
        await page.keyboard.press("Space");
        await page.waitForSelector(raceHud, { state: "visible", timeout: 20000 });
        const hint = page.locator("#hint");
        await hint.waitFor({ state: "visible" });
        assert.equal(await hint.textContent(), "Hold to run, let go to stop");
        await page.keyboard.down("Space");
        await hint.waitFor({ state: "hidden" });
        assert.equal((await state(page)).holding, true);

        await page.locator("#corner-control[data-control=pause]").click();
        const paused = await state(page);
        assert.equal(paused.userPaused, true);
        assert.equal(paused.holding, false, "pausing let go of the runner");
        await page.waitForTimeout(500);
        assert.equal((await state(page)).time, paused.time, "game time stood still");
        await page.keyboard.up("Space");
        await screenshot(page, "paused");
        const sound = page.locator("[data-overlay=pause] [data-control=sound]");
        await sound.click();
        assert.equal((await state(page)).muted, true);
        assert.equal(await sound.textContent(), "Sound: off");
        await sound.click();
        assert.equal((await state(page)).muted, false);
        await page.locator("[data-overlay=pause] button", { hasText: "Resume" }).click();
        await waitGameSeconds(page, 0.2);
        assert.equal((await state(page)).userPaused, false);
        // Once run, the hint is gone for good.
        await page.reload();
        await page.waitForSelector("body[data-first-frame]", { state: "attached" });
        await element(page, startButton).click();
        await page.waitForSelector(raceHud, { state: "visible", timeout: 20000 });
        assert.equal(await page.locator("#hint").isVisible(), false);
        await context.close();
    });

    test("share shows a toast; rate opens the web build's rating page", async () => {
        const { context, page } = await openGame(shared.browser, shared.server.origin, { width: 1280, height: 800 });
        await element(page, "Canvas/MenuPanel/ShareButton").click();
        const toast = page.locator(".toast");
        await toast.waitFor({ state: "visible", timeout: 5000 });
        // It says what it did with the whole text, and covers no control.
        assert.match(await toast.textContent(), /^(Copied to paste anywhere|Copy this to share it): Can you outrun them all\?/);
        const over = await toast.boundingBox();
        for (const part of (await visibleParts(page)).filter((p) => p.kind === "control"))
            assert.ok(!overlap(part, over), `the toast covers ${part.name}`);
        await screenshot(page, "share-toast");

        const opened = context.waitForEvent("page");
        await element(page, "Canvas/MenuPanel/RateButton").click();
        await opened;
        await page.waitForTimeout(300);
        assert.deepEqual(context.elsewhere, ["https://racestudio.games/elimination-race/rate"]);
        await context.close();
    });

    test("a theme chosen stays chosen: shown as selected, and again after a reload", async () => {
        const { context, page } = await openGame(shared.browser, shared.server.origin, { width: 1280, height: 800 });
        await page.evaluate(() => localStorage.setItem("race-game/Levels", "i:2"));  // the level with themes
        await page.reload();
        await page.waitForSelector("body[data-first-frame]", { state: "attached" });
        const night = element(page, "Canvas/MenuPanel/NightButton");
        await night.waitFor({ state: "visible" });
        assert.equal(await night.getAttribute("aria-pressed"), null);
        await night.click();
        await page.waitForFunction(() => document.querySelector('[data-path="Canvas/MenuPanel/NightButton"]')
            ?.getAttribute("aria-pressed") === "true");
        assert.equal(await element(page, "Canvas/MenuPanel/SunsetButton").getAttribute("aria-pressed"), null);
        await screenshot(page, "theme-chosen");
        await page.reload();
        await page.waitForSelector("body[data-first-frame]", { state: "attached" });
        await page.waitForFunction(() => document.querySelector('[data-path="Canvas/MenuPanel/NightButton"]')
            ?.getAttribute("aria-pressed") === "true", null, { timeout: 10000 });
        await context.close();
    });

    test("a browser that stores nothing says so, and the menu stays clear of the notice", async () => {
        const viewport = { width: 390, height: 844 };
        const { context, page } = await openGame(shared.browser, shared.server.origin, viewport, {
            ...touch,
            reducedMotion: "reduce",
            initScript: () => {
                Storage.prototype.setItem = function () { throw new DOMException("blocked", "QuotaExceededError"); };
            },
        });
        const notice = page.locator(".notice");
        await notice.waitFor({ state: "visible" });
        assert.match(await notice.textContent(), /forgotten/);
        const top = (await notice.boundingBox()).y;
        for (const part of await visibleParts(page))
            assert.ok(part.y + part.height <= top + 0.5, `${part.name} reaches under the notice`);
        assert.equal(await page.evaluate(() => RacePage.reducedMotion()), true);
        assert.equal(await page.evaluate(() => document.querySelector('meta[name="viewport"]').content.includes("user-scalable=no")), false);
        await screenshot(page, "storage-notice");
        await context.close();
    });
});
