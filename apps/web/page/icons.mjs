// Draws the game's icon: a checkered finish flag and a runner on the sky
// colour, written as an SVG (the favicon) and as the PNGs a phone's home
// screen and the install prompt ask for. The shapes are described once
// below; the PNGs are rasterised from them here (4×4 samples a pixel),
// with node's own zlib, so the build needs no image tools.
//
//   node icons.mjs OUT_FOLDER
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { deflateSync } from "node:zlib";

const sky = "#4a90e2";
const ground = "#2e7d32";
const dark = "#1d1d1f";
const light = "#ffffff";
const runner = "#ffcc00";

/// The artwork in a unit square, painted in order. Everything lies inside
/// the central 80% circle, the part of a maskable icon no launcher crops.
function artwork() {
    const shapes = [
        { kind: "rect", x: 0, y: 0.70, w: 1, h: 0.30, fill: ground },
        { kind: "rect", x: 0.30, y: 0.20, w: 0.045, h: 0.58, r: 0.02, fill: light },
    ];
    const columns = 4;
    const rows = 3;
    const cell = 0.09;
    for (let row = 0; row < rows; row++) {
        for (let column = 0; column < columns; column++) {
            shapes.push({
                kind: "rect", x: 0.345 + column * cell, y: 0.21 + row * cell, w: cell, h: cell,
                fill: (row + column) % 2 === 0 ? dark : light,
            });
        }
    }
    shapes.push({ kind: "circle", cx: 0.64, cy: 0.60, r: 0.075, fill: runner });
    shapes.push({ kind: "rect", x: 0.585, y: 0.66, w: 0.11, h: 0.12, r: 0.04, fill: runner });
    return shapes;
}

/// The whole icon: a background (rounded for an icon shown as it is,
/// square to the edges for one the launcher masks) under the artwork.
function icon(maskable) {
    return [{ kind: "rect", x: 0, y: 0, w: 1, h: 1, r: maskable ? 0 : 0.22, fill: sky, clip: true }, ...artwork()];
}

function inside(shape, x, y) {
    if (shape.kind === "circle") return (x - shape.cx) ** 2 + (y - shape.cy) ** 2 <= shape.r ** 2;
    if (x < shape.x || y < shape.y || x > shape.x + shape.w || y > shape.y + shape.h) return false;
    const r = shape.r ?? 0;
    const nearX = Math.min(Math.max(x, shape.x + r), shape.x + shape.w - r);
    const nearY = Math.min(Math.max(y, shape.y + r), shape.y + shape.h - r);
    return (x - nearX) ** 2 + (y - nearY) ** 2 <= r * r;
}

function rgb(hex) {
    return [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
}

/// RGBA pixels; a shape marked `clip` also bounds every shape after it
/// (the rounded background's corners stay transparent).
function rasterise(shapes, size) {
    const samples = 4;
    const pixels = Buffer.alloc(size * size * 4);
    for (let py = 0; py < size; py++) {
        for (let px = 0; px < size; px++) {
            const sum = [0, 0, 0, 0];
            for (let sy = 0; sy < samples; sy++) {
                for (let sx = 0; sx < samples; sx++) {
                    const x = (px + (sx + 0.5) / samples) / size;
                    const y = (py + (sy + 0.5) / samples) / size;
                    let colour = null;
                    for (const shape of shapes) {
                        const hit = inside(shape, x, y);
                        if (shape.clip && !hit) break;
                        if (hit) colour = rgb(shape.fill);
                    }
                    if (!colour) continue;
                    for (let i = 0; i < 3; i++) sum[i] += colour[i];
                    sum[3] += 255;
                }
            }
            const count = samples * samples;
            const covered = sum[3] / 255;
            const at = (py * size + px) * 4;
            for (let i = 0; i < 3; i++) pixels[at + i] = covered ? Math.round(sum[i] / covered) : 0;
            pixels[at + 3] = Math.round(sum[3] / count);
        }
    }
    return pixels;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});

function crc32(bytes) {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
}

function png(pixels, size) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(size, 0);
    header.writeUInt32BE(size, 4);
    header[8] = 8;  // bits per channel
    header[9] = 6;  // RGBA
    const rows = Buffer.alloc(size * (size * 4 + 1));
    for (let y = 0; y < size; y++) pixels.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
    return Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk("IHDR", header),
        chunk("IDAT", deflateSync(rows, { level: 9 })),
        chunk("IEND", Buffer.alloc(0)),
    ]);
}

function svg(shapes) {
    const n = (value) => +(value * 100).toFixed(2);
    const body = shapes.map((s) => s.kind === "circle"
        ? `<circle cx="${n(s.cx)}" cy="${n(s.cy)}" r="${n(s.r)}" fill="${s.fill}"/>`
        : `<rect x="${n(s.x)}" y="${n(s.y)}" width="${n(s.w)}" height="${n(s.h)}"${s.r ? ` rx="${n(s.r)}"` : ""} fill="${s.fill}"/>`);
    const [background, ...rest] = body;
    return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">` +
        `<clipPath id="c">${background.replace(/ fill="[^"]*"/, "")}</clipPath>${background}` +
        `<g clip-path="url(#c)">${rest.join("")}</g></svg>\n`;
}

const out = process.argv[2];
if (!out) {
    console.error("usage: node icons.mjs OUT_FOLDER");
    process.exit(2);
}
mkdirSync(out, { recursive: true });
writeFileSync(join(out, "icon.svg"), svg(icon(false)));
for (const [name, size, maskable] of [
    ["favicon-32.png", 32, false], ["icon-192.png", 192, false], ["icon-512.png", 512, false],
    ["icon-maskable-512.png", 512, true], ["apple-touch-icon.png", 180, true],
]) {
    writeFileSync(join(out, name), png(rasterise(icon(maskable), size), size));
}
