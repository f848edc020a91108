// Prints the web build's figures (not a test: nothing here passes or fails):
// time to the first frame in headless chromium, the bundle's size, and the
// frames per second and the main thread's time a frame during a held race.
//
//   node tests/e2e/figures.mjs [loads]
import { readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { dist, element, launchBrowser, openGame, phone, startServer, state, waitForState } from "./harness.mjs";

const loads = Number(process.argv[2] ?? 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const bundle = {};
for (const name of readdirSync(dist)) bundle[name] = statSync(join(dist, name)).size;
const core = ["race.wasm", "race.js", "race.data"].reduce((sum, name) => sum + (bundle[name] ?? 0), 0);

const server = await startServer();
const browser = await launchBrowser();
try {
    const firstFrames = [];
    for (let i = 0; i < loads; i++) {
        const { context, page } = await openGame(browser, server.origin, phone);
        firstFrames.push(Number(await page.evaluate(() => document.body.dataset.firstFrame)));
        await context.close();
    }

    const { context, page } = await openGame(browser, server.origin, phone);
    await element(page, "Canvas/MenuPanel/StartButton").click();
    await page.waitForSelector('[data-path="Canvas/UIPanel"]', { state: "visible", timeout: 20000 });
    await page.mouse.move(200, 600);
    await page.mouse.down();
    const stamp = async () => ({ ...(await state(page)), wallMs: await page.evaluate(() => performance.now()) });
    const begin = await stamp();
    await waitForState(page, (s) => s.time > begin.time + 20, 120000);
    const end = await stamp();
    await page.mouse.up();
    await context.close();

    console.log(`first frame (ms after navigation, ${loads} loads): median ${median(firstFrames)}, ` +
                `all ${firstFrames.join(" ")}`);
    console.log(`bundle: wasm ${bundle["race.wasm"]} + js ${bundle["race.js"]} + data ${bundle["race.data"]} ` +
                `= ${core} bytes (${(core / 1048576).toFixed(2)} MiB); page files ` +
                ["index.html", "page.js", "overlays.js", "style.css"].map((n) => `${n} ${bundle[n]}`).join(", "));
    const frames = end.measuredFrames - begin.measuredFrames;
    const seconds = (end.wallMs - begin.wallMs) / 1000;
    // The page keeps means since it opened: the race's own are the difference of the sums.
    const during = (mean) => (end[mean] * end.measuredFrames - begin[mean] * begin.measuredFrames) / frames;
    console.log(`a held race in the page, ${frames} displayed frames over ${seconds.toFixed(1)} s: ` +
                `${(frames / seconds).toFixed(1)} fps; main thread a frame: steps ${during("stepMsPerFrame").toFixed(3)} ms ` +
                `+ picture ${during("drawMsPerFrame").toFixed(3)} ms`);
} finally {
    await browser.close();
    await server.stop();
}
