// Challenge links: the results card of a round the player qualified in
// shares a link to it; the link opens the round's level with its seed in
// another browser and races the sender's run as the ghost. A link that
// cannot be raced opens the game as usual with a notice.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, test } from "node:test";
import { displayRate, element, levelLabel, openGame, roundEnd, runRace, screenshot, servedBrowser,
         state, waitForState } from "./harness.mjs";

const shared = servedBrowser();
const desktop = { width: 1280, height: 800 };
const phone = { width: 390, height: 844 };
// The sender's run: taps of 2 s held and 0.5 s let go from the start, a
// steady rhythm that is not a skill; the seed is the first on which that
// run qualifies on level 1, found headless (the page plays the same round
// from the same input and seed), so that a re-tuned level 1 needs no new
// number here.
function tapping() {
    const lines = ["0.5 click Canvas/MenuPanel/StartButton"];
    for (let t = 1; t < 110; t += 2.5) lines.push(`${t.toFixed(2)} press`, `${(t + 2).toFixed(2)} release`);
    return lines.join("\n") + "\n";
}
async function qualifyingSeed(input) {
    const file = join(mkdtempSync(join(tmpdir(), "challenge-")), "input.txt");
    writeFileSync(file, input);
    for (let seed = 1; seed <= 60; ++seed) {
        const output = await runRace(["play", "levels", "--input", file, "--seed", String(seed), "--seconds", "120",
                                      "--report", "json"]);
        if (JSON.parse(output.trim().split("\n").pop()).rounds[0]?.outcome === "won") return seed;
    }
    throw new Error("the tapping run qualifies on no seed of 1 to 60 on level 1");
}
const senderInput = tapping();
let seed = 0;
// The sender's name as typed: outside input, which the friend's page shows as text only.
const ana = "<i>Ana</i>";

// A share sheet that keeps what it was given, so the test reads the link a
// player would have sent.
const shareSheet = `window.sharedTexts = [];
    navigator.canShare = () => true;
    navigator.share = (data) => { window.sharedTexts.push(data.text); return Promise.resolve(); };`;

/// Starts the race with a tap and holds it with a finger to its end.
async function playTouchRound(page) {
    await element(page, "Canvas/MenuPanel/StartButton").tap();
    const touch = await page.context().newCDPSession(page);
    await touch.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: 195, y: 600 }] });
    await roundEnd(page);
    await touch.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await page.locator("#results").waitFor({ state: "visible" });
    return state(page);
}

// The friend, Bo, has got to race 2 of their own.
const friendsName = `localStorage.setItem("race-game/PlayerName", "s:Bo");
    if (!localStorage.getItem("race-game/Levels")) localStorage.setItem("race-game/Levels", "i:2");`;
const resultsLines = (page) => page.locator("#results p").allTextContents();

describe("challenge a friend", () => {
    let link = null;  // the address the sender shared
    let sender = null;  // the sender's state at the end of the round

    test("the results card of a qualified first round shares a link to the round, under the player's name", async () => {
        seed = await qualifyingSeed(senderInput);
        const hold = encodeURIComponent(senderInput);
        const { context, page } = await openGame(shared.browser, shared.server.origin, desktop,
                                                 { query: `?seed=${seed}&replay=${hold}`,
                                                   initScript: displayRate(60) + shareSheet });
        try {
            await page.evaluate((name) => localStorage.setItem("race-game/PlayerName", "s:" + name), ana);
            await page.reload();
            await page.waitForSelector("body[data-first-frame]", { state: "attached", timeout: 30000 });
            await roundEnd(page);
            sender = await waitForState(page, (s) => s.ghost.lastRecord !== "");
            assert.equal(sender.report.rounds[0].outcome, "won", "the sender qualified");
            const offer = page.locator("#page-offer");
            await offer.waitFor({ state: "visible" });
            assert.equal(await offer.textContent(), "Challenge a friend");
            // Standing still, the page draws nothing new: a screenshot on a busy machine does not wait for a frame.
            await page.evaluate(() => Module._race_set_paused(1));
            await screenshot(page, "challenge-card-desktop");
            await offer.click();
            const texts = await page.evaluate(() => window.sharedTexts);
            assert.equal(texts.length, 1);
            const found = texts[0].match(/^Can you beat my run of race 1\? (\S+)$/);
            assert.ok(found, texts[0]);
            link = new URL(found[1]);
            assert.equal(link.origin, shared.server.origin);
            assert.equal(link.searchParams.get("ghost"), sender.ghost.lastRecord);

            // With neither a share sheet nor a clipboard, the text stays on screen to copy by hand.
            await page.evaluate(() => {
                delete navigator.share;
                navigator.clipboard.writeText = () => Promise.reject(new Error("not allowed"));
            });
            await offer.click();
            const byHand = page.locator('[data-overlay="share"] textarea');
            await byHand.waitFor({ state: "visible" });
            assert.equal(await byHand.inputValue(), texts[0]);
            await screenshot(page, "challenge-share-by-hand-desktop");
            assert.deepEqual(page.problems, []);
        } finally {
            await context.close();
        }
    });

    test("a friend opens the link in a browser of their own, races the sender's run and is told who won", async () => {
        assert.ok(link, "the first test made a link");
        const { context, page } = await openGame(shared.browser, shared.server.origin, phone,
                                                 { query: link.search, hasTouch: true, isMobile: true,
                                                   initScript: displayRate(60) + friendsName });
        try {
            const label = element(page, "Canvas/LevelText");
            assert.equal(await label.textContent(), `Race 1 · vs ${ana}`);
            assert.equal(new URL(page.url()).searchParams.get("ghost"), null, "a reload opens the friend's own game");

            // The menu's switch of the ghost, kept as the pause screen's is.
            const offer = page.locator("#page-offer");
            assert.equal(await offer.textContent(), "Ghost: shown");
            await screenshot(page, "challenge-menu-phone");
            const labelled = (text) => page.waitForFunction((t) => document.querySelector("#page-offer")?.textContent === t, text);
            await offer.tap();
            await labelled("Ghost: hidden");
            assert.equal((await state(page)).ghost.shown, false);
            await offer.tap();
            await labelled("Ghost: shown");
            assert.equal((await state(page)).ghost.shown, true);

            const raced = await playTouchRound(page);
            // The ghost is the sender's round played again: its race is theirs to the step.
            assert.equal(raced.ghost.challenge.from, ana);
            assert.ok(raced.ghost.ghostAt, "the sender's run is drawn beside the friend");
            assert.equal(raced.ghost.challenge.ghostRaceSteps, sender.ghost.raceSteps);
            const lines = await resultsLines(page);
            const mine = raced.ghost.raceSteps, theirs = raced.ghost.challenge.ghostRaceSteps;
            const gap = mine === null ? null : Math.abs(mine - theirs) / 60;
            const run = `${ana}'s run`;
            const expected = mine === null ? `${run} beat you: it qualified and you did not`
                : mine === theirs ? `You tied ${run}`
                : (mine < theirs ? `You beat ${run} by ` : `${run} beat you by `) +
                  (gap < 0.1 ? gap.toFixed(2) : gap.toFixed(1)) + " s";
            assert.equal(lines[0], expected);
            assert.equal(lines[1], "Then your own race 2 goes on");
            assert.ok(lines.slice(2).join(" ").includes(". Bo"), "the friend races under their own name");
            assert.equal(await page.locator("#results i, #hud i, #page-offer i").count(), 0, "names are never markup");
            if (mine !== null) assert.equal(await offer.textContent(), "Challenge a friend", "and can send a challenge back");
            await page.evaluate(() => Module._race_set_paused(1));
            await screenshot(page, "challenge-card-phone");
            await page.evaluate(() => Module._race_set_paused(0));

            // On from the results (through a break, when one comes): the friend's own race, as it was.
            await page.locator('[data-path="Canvas/WinPanel/NextButton"]:visible, ' +
                               '[data-path="Canvas/FailPanel/RetryButton"]:visible').tap();
            const own = levelLabel(2);
            await page.waitForFunction((label) => document.querySelector('[data-path="Canvas/LevelText"]')?.textContent === label ||
                                                  document.querySelector('[data-overlay="interstitial"] .overlay-close'),
                                       own, { timeout: 60000 });
            const closeAd = page.locator('[data-overlay="interstitial"] .overlay-close');
            if (await closeAd.count() > 0) await closeAd.tap();
            await page.waitForFunction((label) => document.querySelector('[data-path="Canvas/LevelText"]')?.textContent === label,
                                       own, { timeout: 60000 });
            assert.equal(await page.evaluate(() => localStorage.getItem("race-game/Levels")), "i:2");
            assert.deepEqual(page.problems, []);
        } finally {
            await context.close();
        }
    });

    test("a link that cannot be raced opens the game as usual, with a notice", async () => {
        const folder = mkdtempSync(join(tmpdir(), "challenge-"));
        const file = join(folder, "run.txt");
        await runRace(["play", "levels", "--level", "1", "--bot", "--seed", "5", "--record", file]);
        const good = readFileSync(file, "utf8").trim();
        const bytes = Buffer.from(good, "base64url");
        const changed = (at, value) => {
            const copy = Buffer.from(bytes);
            copy[at < 0 ? copy.length + at : at] = value(copy[at < 0 ? copy.length + at : at]);
            return copy.toString("base64url");
        };
        const cases = [
            ["malformed", "not*a*record", "not base64url"],
            ["truncated", bytes.subarray(0, bytes.length - 6).toString("base64url"), "cut short"],
            ["oversized", "A".repeat(3000), "longer than"],
            ["another version", changed(0, () => 2), "another version"],
            ["tampered check value", changed(-1, (b) => b ^ 0x40), "check value"],
            ["tampered name", changed(bytes.indexOf(Buffer.from("Player")), () => "Q".charCodeAt(0)), "check value"],
        ];
        for (const [name, text, reason] of cases) {
            const { context, page } = await openGame(shared.browser, shared.server.origin, phone,
                                                     { query: `?ghost=${encodeURIComponent(text)}` });
            try {
                const notice = await page.locator(".notice").textContent();
                assert.match(notice, /^This challenge link cannot be raced \(.+\): the game opens as usual\.$/, name);
                assert.ok(notice.includes(reason), `${name}: ${notice}`);
                await element(page, "Canvas/MenuPanel/StartButton").waitFor({ state: "visible" });
                await page.waitForFunction((label) => document.querySelector('[data-path="Canvas/LevelText"]')
                                                          ?.textContent === label, levelLabel(1));
                const s = await state(page);
                assert.equal(s.ghost.challenge, undefined, name);
                assert.deepEqual(page.problems, [], name);
            } finally {
                await context.close();
            }
        }
    });
});
