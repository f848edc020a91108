// What the browser tests share: the page served on 127.0.0.1 by the game's
// own server, Debian's chromium driven by playwright-core, and helpers that
// read the page the way a player sees it (the HUD's DOM, the screenshots).
//
// Settings (environment):
//   RACE_WEB_DIST  the built page (default: build/web/dist)
//   RACE_SERVE     the command that serves a folder (default: build/native/apps/sim/race serve);
//                  it gets "--dir DIST --port 0" and must print its http://127.0.0.1:PORT address
//   RACE_CHROMIUM  the browser (default: chromium found on PATH)
//   RACE_NATIVE    the native program that plays a recorded input (default: build/native/apps/sim/race)
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, statSync } from "node:fs";
import { delimiter, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
export const repo = resolve(here, "../..");
export const dist = resolve(process.env.RACE_WEB_DIST ?? join(repo, "build/web/dist"));
const screenshots = join(here, "screenshots");

/// The browser to drive: a setting, else the first chromium on PATH.
export function findChromium() {
    if (process.env.RACE_CHROMIUM) return process.env.RACE_CHROMIUM;
    for (const folder of (process.env.PATH ?? "").split(delimiter)) {
        for (const name of ["chromium", "chromium-browser", "google-chrome", "google-chrome-stable"]) {
            const candidate = join(folder, name);
            if (existsSync(candidate) && statSync(candidate).isFile()) return candidate;
        }
    }
    throw new Error("no chromium on PATH: install Debian's chromium or set RACE_CHROMIUM");
}

/// Serves the page folder on a free loopback port; resolves to { origin, stop }.
export function startServer() {
    const command = (process.env.RACE_SERVE ?? join(repo, "build/native/apps/sim/race") + " serve").split(" ");
    const child = spawn(command[0], [...command.slice(1), "--dir", dist, "--port", "0"], {
        stdio: ["ignore", "pipe", "pipe"],
    });
    return new Promise((accept, refuse) => {
        let output = "";
        const timer = setTimeout(() => fail(new Error("the server printed no address:\n" + output)), 15000);
        function fail(error) {
            clearTimeout(timer);
            child.kill();
            refuse(error);
        }
        function read(chunk) {
            output += chunk;
            const found = output.match(/http:\/\/127\.0\.0\.1:(\d+)/);
            if (!found) return;
            clearTimeout(timer);
            accept({
                origin: `http://127.0.0.1:${found[1]}`,
                stop: () => new Promise((done) => {
                    child.once("exit", done);
                    child.kill("SIGTERM");
                }),
            });
        }
        child.stdout.on("data", read);
        child.stderr.on("data", read);
        child.once("error", fail);
        child.once("exit", (code) => fail(new Error(`the server stopped (${code}):\n${output}`)));
    });
}

/// For a test file: the server and the browser started before its tests and
/// stopped after them, as `.server` and `.browser` of the object returned.
export function servedBrowser() {
    const shared = {};
    before(async () => {
        shared.server = await startServer();
        shared.browser = await launchBrowser();
    });
    after(async () => {
        await shared.browser?.close();
        await shared.server?.stop();
    });
    return shared;
}

export function launchBrowser() {
    return chromium.launch({
        executablePath: findChromium(),
        args: [
            "--use-angle=swiftshader",
            "--enable-unsafe-swiftshader",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
        ],
    });
}

export const phone = { width: 390, height: 844 };
export const desktop = { width: 1280, height: 720 };

/// A fresh browser context (its own storage) with the game loaded to its
/// first frame. Page errors, dialogs, console lines and requests are kept
/// for the test to check; a request for any other origin is stopped before
/// it leaves the machine, and kept in `context.elsewhere`.
///
/// `options`: { hasTouch, isMobile, reducedMotion, initScript } for the
/// context, and `query` ("?seed=7") for the page's address.
export async function openGame(browser, origin, viewport = phone, options = {}) {
    const { initScript, query = "", ...contextOptions } = options;
    const context = await browser.newContext({ viewport, hasTouch: false, ...contextOptions });
    if (initScript) await context.addInitScript(initScript);
    context.elsewhere = [];
    await context.route((url) => url.origin !== origin, (route) => {
        context.elsewhere.push(route.request().url());
        return route.abort();
    });
    const page = await context.newPage();
    page.problems = [];
    page.dialogs = [];
    page.lines = [];
    page.requests = [];
    page.on("pageerror", (error) => page.problems.push(error.message));
    page.on("console", (message) => page.lines.push(message.text()));
    page.on("request", (request) => page.requests.push(request.url()));
    page.on("dialog", async (dialog) => {
        page.dialogs.push(dialog.message());
        await dialog.dismiss();
    });
    await page.goto(origin + "/" + query);
    await waitForFirstFrame(page);
    return { context, page };
}

export async function waitForFirstFrame(page) {
    await page.waitForSelector("body[data-first-frame]", { state: "attached", timeout: 30000 });
}

export async function screenshot(page, name) {
    mkdirSync(screenshots, { recursive: true });
    await page.screenshot({ path: join(screenshots, name + ".png") });
}

/// The HUD element of a widget object, by its path in the scene.
export function element(page, path) {
    return page.locator(`[data-path="${path}"]`);
}

export function state(page) {
    return page.evaluate(() => RacePage.state());
}

/// The player's progress meter value (0..100) as the HUD shows it.
export async function playerMeter(page) {
    return Number(await page.locator(".hud-slider.is-player").getAttribute("data-value"));
}

/// Waits until `check` on the page's state holds, polling each frame.
export async function waitForState(page, check, timeout = 30000) {
    const started = Date.now();
    for (;;) {
        const now = await state(page);
        if (check(now)) return now;
        if (Date.now() - started > timeout) throw new Error("state never came: " + JSON.stringify(now));
        await page.waitForTimeout(50);
    }
}

/// The panel that ends the round, once it shows: "WinPanel" or "FailPanel".
export async function roundEnd(page) {
    const panel = await page.waitForFunction(() => {
        for (const name of ["WinPanel", "FailPanel"]) {
            if (document.querySelector(`[data-path="Canvas/${name}"]`)?.checkVisibility()) return name;
        }
        return false;
    }, null, { timeout: 240000, polling: 250 });
    return panel.jsonValue();
}

/// Game time passes: waits `seconds` of the game's own clock.
export async function waitGameSeconds(page, seconds) {
    const start = (await state(page)).time;
    await waitForState(page, (s) => s.time >= start + seconds, seconds * 1000 * 20 + 10000);
}

// --- drawing: WebGL calls and frame times ------------------------------------

const drawNames = ["drawArrays", "drawElements", "drawArraysInstanced", "drawElementsInstanced", "drawRangeElements"];

/// Runs in the page before its scripts (see frameWatcher). Each animation-frame
/// callback leaves { calls, draws, ms, at, names } in window.renderFrames:
/// its WebGL calls and draws, its duration, its start and its calls by name.
/// With `count` false the context's methods stay unwrapped and only the
/// callbacks are timed (counting costs time of its own).
function watchFrames({ count, drawNames }) {
    const tally = { calls: 0, draws: 0, names: {} };
    if (count) {
        const proto = WebGL2RenderingContext.prototype;
        for (const name of Object.getOwnPropertyNames(proto)) {
            const descriptor = Object.getOwnPropertyDescriptor(proto, name);
            if (name === "constructor" || typeof descriptor.value !== "function") continue;
            const original = descriptor.value;
            const draw = drawNames.includes(name);
            proto[name] = function (...args) {
                tally.calls++;
                if (draw) tally.draws++;
                tally.names[name] = (tally.names[name] ?? 0) + 1;
                return original.apply(this, args);
            };
        }
    }
    const frames = [];
    window.renderFrames = frames;
    const request = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => request((time) => {
        const calls = tally.calls, draws = tally.draws, names = { ...tally.names };
        const at = performance.now();
        callback(time);
        const ms = performance.now() - at;
        if (count && tally.calls === calls) return;  // not the game's frame
        const used = {};
        for (const [name, n] of Object.entries(tally.names)) if (n !== (names[name] ?? 0)) used[name] = n - (names[name] ?? 0);
        frames.push({ calls: tally.calls - calls, draws: tally.draws - draws, ms, at, names: used });
        if (frames.length > 4000) frames.splice(0, 2000);
    });
}

/// The init script for openGame's `initScript` that fills window.renderFrames.
export function frameWatcher(count) {
    return { content: `(${watchFrames})(${JSON.stringify({ count, drawNames })})` };
}

/// The frames recorded since the last call, and forgets them.
export function takeFrames(page) {
    return page.evaluate(() => window.renderFrames.splice(0));
}

/// Reloads the page with level `n` stored, as a player who got there would
/// find it (the game itself reopens a level so): the settings are typed
/// ("i:" an int) under the game's prefix. Waits for the level's menu.
export async function openStoredLevel(page, n) {
    await page.evaluate((level) => localStorage.setItem("race-game/Levels", "i:" + level), n);
    await page.reload();
    await waitForFirstFrame(page);
    await page.waitForFunction((label) => document.querySelector('[data-path="Canvas/LevelText"]')?.textContent === label,
                               levelLabel(n), { timeout: 20000 });
}

/// The level label of a level's first round.
export const levelLabel = (n) => `Race ${n} · Round 1 of 2`;

/// Starts the race from the menu and holds it, with a finger (`touch`, the
/// DevTools protocol's touch events) or the mouse; resolves to `release()`.
export async function startHeldRace(page, touch) {
    const start = element(page, "Canvas/MenuPanel/StartButton");
    if (touch) await start.tap();
    else await start.click();
    await page.waitForSelector('[data-path="Canvas/UIPanel"]', { state: "visible", timeout: 20000 });
    const { width, height } = page.viewportSize();
    const [x, y] = [width / 2, height * 0.7];
    if (touch) {
        const session = await page.context().newCDPSession(page);
        await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
        return () => session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    }
    await page.mouse.move(x, y);
    await page.mouse.down();
    return () => page.mouse.up();
}

/// Starts the race from the menu, then holds and lets go a few times (as a
/// hand would, the mouse at `at`) until the round has ended or two minutes of
/// game time went by; the game is then paused. Resolves to its state.
export async function playHeldRound(page, at) {
    await element(page, "Canvas/MenuPanel/StartButton").click();
    await page.waitForSelector('[data-path="Canvas/UIPanel"]', { state: "visible", timeout: 120000 });
    await page.mouse.move(at.x, at.y);
    let s = await state(page);
    for (let hold = 0; s.report.rounds[0].outcome === "unfinished" && s.time < 120; hold++) {
        await page.mouse.down();
        s = await waitForState(page, (now) => now.time > s.time + 2 + (hold % 3), 120000);
        await page.mouse.up();
        s = await waitForState(page, (now) => now.time > s.time + 0.4, 120000);
    }
    await page.evaluate(() => Module._race_set_paused(1));
    return state(page);
}

/// An init script for openGame: the page's clock (performance.now and the
/// animation frames' times) runs as a display of `hertz` would show it, one
/// frame after another as fast as the machine draws them, so a test plays a
/// round at 30, 60 or 144 Hz in whatever real time it takes.
export function displayRate(hertz) {
    return `(() => {
        const interval = 1000 / ${hertz};
        let now = 0;
        let waiting = [];
        let next = 1;
        performance.now = () => now;
        window.requestAnimationFrame = (callback) => {
            const id = next++;
            waiting.push({ id, callback });
            if (waiting.length === 1) setTimeout(frame, 1);
            return id;
        };
        window.cancelAnimationFrame = (id) => { waiting = waiting.filter((entry) => entry.id !== id); };
        function frame() {
            now += interval;
            const due = waiting;
            waiting = [];
            for (const entry of due) entry.callback(now);
        }
    })();`;
}

/// Runs the native program \`race\` with arguments; resolves to its standard output.
export function runRace(args) {
    const program = process.env.RACE_NATIVE ?? join(repo, "build/native/apps/sim/race");
    return new Promise((accept, refuse) => {
        const child = spawn(program, args, { stdio: ["ignore", "pipe", "pipe"] });
        let output = "";
        let errors = "";
        child.stdout.on("data", (chunk) => { output += chunk; });
        child.stderr.on("data", (chunk) => { errors += chunk; });
        child.once("error", refuse);
        child.once("exit", (code) => code === 0 ? accept(output)
                                                : refuse(new Error(`race ${args.join(" ")} exited ${code}:\n${errors}`)));
    });
}
