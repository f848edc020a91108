// The drawing of a level (race show --svg) in a real browser, as a designer
// opens it from disk: it renders, everything on it lies on the page, its
// labels can be read (none covers another), every
// respawn point is joined to the obstacle it belongs to, and names from a
// level file stay text. Screenshots go to tests/e2e/screenshots/show-*.png.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { after, before, test } from "node:test";
import { launchBrowser, repo } from "./harness.mjs";

const race = process.env.RACE_NATIVE ?? join(repo, "build/native/apps/sim/race");
const screenshots = join(dirname(fileURLToPath(import.meta.url)), "screenshots");
let folder;
let browser;

before(async () => {
    folder = mkdtempSync(join(tmpdir(), "race-show-"));
    browser = await launchBrowser();
});

after(async () => {
    await browser?.close();
    rmSync(folder, { recursive: true, force: true });
});

/// Draws a level file and opens the drawing at its own size.
async function openDrawing(level, name) {
    const svg = join(folder, name + ".svg");
    execFileSync(race, ["show", level, "--svg", svg], { stdio: ["ignore", "ignore", "pipe"] });
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(pathToFileURL(svg).href);
    const size = await page.evaluate(() => {
        const root = document.documentElement;
        return { width: root.width.baseVal.value, height: root.height.baseVal.value };
    });
    await page.setViewportSize({ width: Math.ceil(size.width), height: Math.ceil(size.height) });
    mkdirSync(screenshots, { recursive: true });
    await page.screenshot({ path: join(screenshots, `show-${name}.png`), fullPage: true });
    return { page, errors, size, text: readFileSync(svg, "utf8") };
}

/// Page boxes of what a selector finds, with each one's text.
function boxes(page, selector) {
    return page.$$eval(selector, (found) =>
        found.map((e) => {
            const b = e.getBoundingClientRect();
            return { left: b.left, top: b.top, right: b.right, bottom: b.bottom, text: e.textContent };
        }));
}

const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

function overlapping(list) {
    const pairs = [];
    for (let i = 0; i < list.length; ++i)
        for (let j = i + 1; j < list.length; ++j)
            if (overlap(list[i], list[j])) pairs.push(`"${list[i].text}" and "${list[j].text}"`);
    return pairs;
}

for (const level of [1, 4, 7, 8]) {
    test(`level ${level} is drawn from above and in profile, readable and whole`, async () => {
        const { page, errors, size } = await openDrawing(join(repo, `levels/level${level}.json`), `level${level}`);
        assert.deepEqual(errors, []);

        const track = await boxes(page, "#track polyline");
        assert.ok(track.length >= 2 && track[0].right - track[0].left > 0.5 * size.width, "the track spans the page");
        assert.ok((await boxes(page, "#lanes polyline")).length >= 2, "a lane a runner");
        const obstacles = await page.$$eval("#obstacles > g.obstacle", (found) => found.length);
        assert.ok(obstacles >= 3, "the level's obstacles are drawn");

        const texts = await boxes(page, "text");
        const off = texts.filter((t) => t.left < 0 || t.top < 0 || t.right > size.width + 1 || t.bottom > size.height + 1);
        assert.deepEqual(off.map((t) => t.text), [], "every label lies on the page");
        // No label covers another: obstacles, sections, respawn points, events, the legend.
        assert.deepEqual(overlapping(texts), [], "labels that cover one another");

        // Each respawn point's leader ends on the obstacle whose number it carries.
        const joins = await page.$$eval("#respawns line[data-respawn]", (lines) => lines.map((l) => ({
            number: l.dataset.respawn, x: Number(l.getAttribute("x2")), y: Number(l.getAttribute("y2")),
        })));
        assert.ok(joins.length >= 1, "respawn points are joined to their obstacles");
        for (const join of joins) {
            const hit = await page.$$eval("#obstacles > g.obstacle", (groups, at) => groups.some((g) => {
                const name = g.dataset.path.split("/").pop();
                if (name !== at.number) return false;
                return [...g.querySelectorAll(":scope > polygon")].some((p) => {
                    const b = p.getBBox();
                    return at.x >= b.x - 1 && at.x <= b.x + b.width + 1 && at.y >= b.y - 1 && at.y <= b.y + b.height + 1;
                });
            }), join);
            assert.ok(hit, `respawn point ${join.number} is joined to obstacle ${join.number}`);
        }
        await page.close();
    });
}

test("names from a level file stay text in the drawing", async () => {
    const levels = join(folder, "levels");
    cpSync(join(repo, "tests/apps/sim/fixtures/shuttle"), levels, { recursive: true });
    const scene = JSON.parse(readFileSync(join(levels, "shuttle.json"), "utf8"));
    scene.name = "<img src=x onerror=\"document.title='run'\">";
    scene.objects.push({ name: "<script>document.title='run'</script>", tag: "enemy", position: [0, 1, 10],
                         components: [{ type: "BoxCollider", size: [1, 1, 1] }] });
    writeFileSync(join(levels, "hostile.json"), JSON.stringify(scene));
    const { page, errors } = await openDrawing(join(levels, "hostile.json"), "hostile");
    assert.deepEqual(errors, []);
    assert.equal(await page.$$eval("img, script, foreignObject", (found) => found.length), 0);
    assert.notEqual(await page.title(), "run");
    const words = await page.$$eval("text", (found) => found.map((t) => t.textContent));
    assert.ok(words.includes(scene.name), "the scene's name is shown as written");
    assert.ok(words.some((w) => w.includes("<script>document.title='run'</script>")), "the object's name too");
    await page.close();
});
