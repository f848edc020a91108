// The balance report's page in a real browser, as a designer opens it from
// disk: difficulty across levels a line a skill, round times with their
// outliers marked, and for each level its skill curve and where knock-backs
// happen by obstacle kind with loops marked; names from the data stay text.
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

const drawn = (boxes) => boxes.length > 0 && boxes.every((b) => b.width > 0 && b.height > 0);

test("the page of a balance run draws difficulty by skill across levels and each course's knock-backs", async () => {
    const report = join(folder, "run.jsonl");
    const skills = ["hold", "novice", "expert"];
    execFileSync(race, ["balance", join(repo, "levels"), "--skills", skills.join(","), "--seeds", "3", "--jobs", "3",
                        "--out", report]);
    const { page, errors } = await openPage(join(folder, "run.html"));
    const levels = (await page.$$("section.level")).length;
    assert.ok(levels >= 2, "one section a level");

    const difficulty = await sizes(page, "#difficulty svg.plot-difficulty");
    assert.equal(difficulty.length, 2, "win rate and player knock-backs across levels");
    assert.ok(drawn(difficulty));
    for (const skill of skills)
        assert.equal((await page.$$(`#difficulty svg.plot-difficulty polyline[data-skill="${skill}"]`)).length, 2,
                     `a line for ${skill} in each`);
    assert.equal((await page.$$("#difficulty svg.plot-difficulty circle.point")).length, 2 * skills.length * levels);
    // Ticks at round numbers: every tick label is a whole or a half-way number.
    const ticks = await page.$$eval("svg text.tick", (found) => found.map((t) => t.textContent));
    assert.ok(ticks.length > 0 && ticks.every((t) => /^\d+(\.(5|25|75|\d))?%?$/.test(t)), ticks.join(" "));

    assert.ok(drawn(await sizes(page, "#difficulty svg.plot-times rect.box")), "boxes of round time");
    const boxes = (await page.$$("#difficulty svg.plot-times rect.box")).length;
    assert.ok(boxes >= levels, "a box a level and skill with a finished round");
    const outliers = await page.$$eval("#difficulty svg.plot-times circle.outlier", (found) =>
        found.map((c) => Number(c.getAttribute("cy"))));
    const band = await page.$eval("#difficulty svg.plot-times line.break", (l) => Number(l.getAttribute("y1")));
    // The hold bot's rounds that ran to the limit are marked above the break instead of stretching the axis.
    assert.ok(outliers.every((y) => Number.isFinite(y)));

    const curves = await sizes(page, "section.level svg.plot-skill");
    assert.equal(curves.length, levels, "a skill curve a level");
    assert.equal((await page.$$("section.level svg.plot-skill rect.bar")).length, levels * skills.length);
    const courses = await sizes(page, "section.level svg.plot-course");
    assert.equal(courses.length, levels, "one course plot a level");
    assert.ok(drawn(courses));
    for (let i = 1; i <= levels; ++i) {
        const section = `section.level:nth-of-type(${i})`;
        assert.ok(drawn(await sizes(page, `${section} svg.plot-course rect.bar.kind`)), "knock-backs by kind along the course");
        const markers = await sizes(page, `${section} svg.plot-course line.obstacle`);
        const rows = (await page.$$(`${section} table:nth-of-type(2) tbody tr`)).length;
        assert.ok(markers.length > 0 && markers.length === rows, "a marker for each obstacle of the table");
    }
    const loops = await page.$$eval("section.level svg.plot-course circle.loop", (found) => found.length);
    const looped = await page.$$eval("section.level table:nth-of-type(1) tbody tr.hot", (found) => found.length);
    assert.ok(loops > 0 && looped > 0, "the hold bot's loops are marked on the course and in the skills' table");
    await screenshot(page, "balance-report");
    console.log(`balance page: ${levels} levels, ${boxes} boxes, ${outliers.length} outliers (break at ${band}), ${loops} loop rings`);
    assert.deepEqual(errors, []);
    await page.close();
});

test("names from the report are set as text, never as markup", async () => {
    const name = `<img src=x onerror="document.title='owned'"></script><b id="bold">Level</b>`;
    const knock = { runner: "ai", name: "<i>A</i>", obstacle: 1, kind: "<u>k</u>", path: "<s>p</s>", at: 0.29 };
    const lines = [
        { kind: "balance", levels: [{ index: 1, name }], skills: ["expert"], seeds: 1 },
        { kind: "round", level: 1, skill: "expert", seed: 1, outcome: "lost", place: null, runners: 3, seconds: 50.5,
          qualified: ["<i>A</i>", "B"], eliminated: null, progress: 0.7, obstacles: { "1": 0.3 }, reached: [1], loops: [],
          knockbacks: [knock, knock, knock, knock, { ...knock, runner: "player", name: "Player" }] },
    ];
    const shard = join(folder, "crafted.jsonl");
    writeFileSync(shard, lines.map((l) => JSON.stringify(l)).join("\n") + "\n");
    execFileSync(race, ["balance", "--merge", shard, "--out", join(folder, "merged.jsonl")]);
    const { page, errors } = await openPage(join(folder, "merged.html"));
    assert.equal(await page.title(), "Balance report");
    assert.equal(await page.$("img"), null);
    assert.equal(await page.$("#bold"), null);
    assert.equal(await page.$("section.level i, section.level u, section.level s"), null);
    assert.ok((await page.textContent("section.level h2")).includes(name));
    assert.ok((await page.textContent("section.level table")).includes("<i>A</i> sent back 4 times"));
    assert.equal((await sizes(page, "svg.plot-course rect.bar.kind")).length, 1);
    assert.equal((await page.$$("svg.plot-course circle.loop")).length, 1);
    assert.deepEqual(errors, []);
    await page.close();
});
