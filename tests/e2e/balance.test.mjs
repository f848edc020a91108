// The balance report's page in a real browser, as a designer opens it from
// disk: the plots are drawn (elements there, with a size on the page), one
// course plot a level, and names from the data stay text.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, test } from "node:test";
import { desktop, launchBrowser, repo, screenshot } from "./harness.mjs";

const race = process.env.RACE_NATIVE ?? join(repo, "build/native/apps/sim/race");
let folder;
let browser;

before(async () => {
    folder = mkdtempSync(join(tmpdir(), "race-balance-"));
    browser = await launchBrowser();
});

after(async () => {
    await browser?.close();
    rmSync(folder, { recursive: true, force: true });
});

async function openPage(file) {
    const page = await browser.newPage({ viewport: desktop });
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(pathToFileURL(file).href);
    return { page, errors };
}

/// Width and height on the page of every element a selector finds.
function sizes(page, selector) {
    return page.$$eval(selector, (found) =>
        found.map((e) => {
            const box = e.getBoundingClientRect();
            return { width: box.width, height: box.height };
        }));
}

test("the page of a balance run draws difficulty across levels and knock-backs along each course", async () => {
    const report = join(folder, "run.jsonl");
    execFileSync(race, ["balance", join(repo, "levels"), "--seeds", "4", "--jobs", "2", "--out", report]);
    const { page, errors } = await openPage(join(folder, "run.html"));
    const levels = (await page.$$("section.level")).length;
    assert.ok(levels >= 2, "one section a level");

    const difficulty = await sizes(page, "#difficulty svg.plot-difficulty");
    assert.equal(difficulty.length, 3, "win rate, round time, player knock-backs");
    for (const box of difficulty) assert.ok(box.width > 0 && box.height > 0);
    const winBars = await sizes(page, "#difficulty rect.bar.win");
    assert.equal(winBars.length, levels, "one win-rate bar a level");
    assert.ok(winBars.some((b) => b.height > 0 && b.width > 0), "a bar with a height");
    assert.ok((await sizes(page, "#difficulty line.median")).every((m) => m.width > 0));

    const courses = await sizes(page, "section.level svg.plot-course");
    assert.equal(courses.length, levels, "one course plot a level");
    for (const box of courses) assert.ok(box.width > 0 && box.height > 0);
    for (let i = 1; i <= levels; ++i) {
        const section = `section.level:nth-of-type(${i})`;
        const bars = await sizes(page, `${section} svg.plot-course rect.bar`);
        assert.ok(bars.length > 0 && bars.every((b) => b.width > 0 && b.height > 0), "knock-backs drawn along the course");
        const markers = await sizes(page, `${section} svg.plot-course line.obstacle`);
        const rows = (await page.$$(`${section} table:first-of-type tbody tr`)).length;
        assert.ok(markers.length > 0 && markers.length === rows, "a marker for each obstacle of the table");
    }
    await screenshot(page, "balance-report");
    assert.deepEqual(errors, []);
    await page.close();
});

test("names from the report are set as text, never as markup", async () => {
    const name = `<img src=x onerror="document.title='owned'"></script><b id="bold">Level</b>`;
    const lines = [
        { kind: "balance", levels: [{ index: 1, name }], seeds: 1 },
        { kind: "round", level: 1, seed: 1, outcome: "lost", place: null, runners: 3, seconds: 50.5,
          qualified: ["<i>A</i>", "B"], eliminated: null, progress: 0.7, obstacles: { "1": 0.3 }, reached: [1],
          knockbacks: [{ obstacle: 1, runner: "player", at: 0.29 }] },
    ];
    const shard = join(folder, "crafted.jsonl");
    writeFileSync(shard, lines.map((l) => JSON.stringify(l)).join("\n") + "\n");
    execFileSync(race, ["balance", "--merge", shard, "--out", join(folder, "merged.jsonl")]);
    const { page, errors } = await openPage(join(folder, "merged.html"));
    assert.equal(await page.title(), "Balance report");
    assert.equal(await page.$("img"), null);
    assert.equal(await page.$("#bold"), null);
    assert.ok((await page.textContent("section.level h2")).includes(name));
    assert.ok((await sizes(page, "svg.plot-course rect.bar.player")).length === 1);
    assert.deepEqual(errors, []);
    await page.close();
});
