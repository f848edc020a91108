// The game as it is delivered: what a first visit costs on the wire, the
// compressed and cached big files, the icons and manifest that install it,
// the offline reload after a first visit, and a server that will not share
// its port.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { join } from "node:path";
import { describe, test } from "node:test";
import { element, phone, playerMeter, repo, screenshot, servedBrowser, waitForFirstFrame, waitGameSeconds } from "./harness.mjs";

const shared = servedBrowser();

const hashed = /\/race\.[0-9a-f]{16}\.(js|wasm|data)$/;

/// A context of its own (service workers allowed, nothing routed: a routed
/// context would keep requests from the worker), with every response kept.
async function firstVisit() {
    const context = await shared.browser.newContext({ viewport: phone });
    const responses = [];
    context.on("response", (response) => responses.push(response));
    const page = await context.newPage();
    page.problems = [];
    page.on("pageerror", (error) => page.problems.push(error.message));
    await page.goto(shared.server.origin + "/");
    await waitForFirstFrame(page);
    return { context, page, responses };
}

/// Bytes of headers and (encoded) bodies that came over the network.
async function bytesOnTheWire(responses) {
    let total = 0;
    for (const response of responses) {
        if (response.fromServiceWorker()) continue;
        const sizes = await response.request().sizes();
        total += sizes.responseHeadersSize + sizes.responseBodySize;
    }
    return total;
}

async function holdToRun(page) {
    await element(page, "Canvas/MenuPanel/StartButton").click();
    await page.waitForSelector('[data-path="Canvas/UIPanel"]', { state: "visible", timeout: 30000 });
    const atStart = await playerMeter(page);
    await page.mouse.move(200, 600);
    await page.mouse.down();
    await waitGameSeconds(page, 1.5);
    const held = await playerMeter(page);
    await page.mouse.up();
    return { atStart, held };
}

describe("delivery", () => {
    test("a first visit comes compressed, under 600 KB on the wire, and the reload plays offline", async () => {
        const { context, page, responses } = await firstVisit();
        // The worker is registered once the game has started; offline needs it in charge.
        await page.evaluate(async () => {
            await navigator.serviceWorker.ready;
            if (!navigator.serviceWorker.controller) {
                await new Promise((done) => navigator.serviceWorker.addEventListener("controllerchange", done, { once: true }));
            }
        });

        const big = responses.filter((response) => hashed.test(new URL(response.url()).pathname));
        assert.deepEqual([...new Set(big.map((r) => r.url().split(".").at(-1)))].sort(), ["data", "js", "wasm"]);
        for (const response of big) {
            const headers = await response.allHeaders();
            assert.match(headers["content-encoding"] ?? "", /^(br|gzip)$/, response.url());
            assert.match(headers["cache-control"], /immutable/, response.url());
            assert.equal(headers.vary, "Accept-Encoding");
        }
        const bytes = await bytesOnTheWire(responses);
        console.log(`first load: ${bytes} bytes on the wire over ${responses.length} responses ` +
                    `(${big.map((r) => `${r.url().split("/").at(-1)} ${r.headers()["content-encoding"]}`).join(", ")})`);
        // The budget of a first visit on a phone. It was 500 KB until the page
        // came to make levels past the twelfth itself (the maker and the level
        // checks it runs, about 77 KB compressed), to step and record input
        // scripts and to read run records: about 520 KB now.
        assert.ok(bytes < 600 * 1024, `${bytes} bytes on the wire`);

        await context.setOffline(true);
        await page.reload();
        await waitForFirstFrame(page);
        const { atStart, held } = await holdToRun(page);
        assert.ok(held > atStart + 1, `offline, the meter moved from ${atStart} to ${held}`);
        await screenshot(page, "offline-race");
        assert.deepEqual(page.problems, []);
        await context.close();
    });

    test("the page names its icons and manifest, and they are served", async () => {
        const { context, page } = await firstVisit();
        const manifest = await page.evaluate(async () => {
            const link = document.querySelector('link[rel="manifest"]');
            return (await fetch(link.href)).json();
        });
        assert.equal(manifest.display, "standalone");
        // Portals show the game at any orientation: the installed game must not lock one.
        assert.equal(manifest.orientation, undefined);
        assert.ok(manifest.icons.some((icon) => icon.sizes === "512x512" && icon.purpose === "maskable"));
        const icons = await page.evaluate(() =>
            [...document.querySelectorAll('link[rel~="icon"], link[rel="apple-touch-icon"]')].map((link) => link.href));
        for (const href of [...icons, ...manifest.icons.map((icon) => new URL(icon.src, shared.server.origin + "/").href)]) {
            const response = await page.request.get(href);
            assert.equal(response.status(), 200, href);
            const body = await response.body();
            if (href.endsWith(".png")) assert.equal(body.subarray(1, 4).toString(), "PNG", href);
            else assert.match(body.toString(), /^<svg /, href);
        }
        await context.close();
    });

    test("a second server on the same port refuses to start", async () => {
        const port = new URL(shared.server.origin).port;
        const second = spawn(join(repo, "build/native/apps/sim/race"), ["serve", "--port", port],
                             { stdio: ["ignore", "pipe", "pipe"] });
        let errors = "";
        second.stderr.on("data", (chunk) => (errors += chunk));
        const code = await new Promise((done) => second.once("exit", done));
        assert.equal(code, 1);
        assert.match(errors, new RegExp(`127\\.0\\.0\\.1:${port}: the port is already in use`));
    });
});
