/*
 * Builds the balance report as one self-contained HTML page. balancePage puts the run's head and
 * the level summaries into a single JSON object, passes it through scriptSafeJson and sets the
 * result between two constant halves of the page. The first half ends inside an open data element,
 * and the second closes it and carries the script that draws the charts and tables in the reader's
 * browser. The C++ side therefore does no layout: changing a key in the summaries means changing
 * the script that reads it.
 */
#include "apps/sim/BalancePage.h"

namespace race_app {

namespace {

// Everything up to the data: styles, empty containers and the opening tag of the data element. The
// type application/json makes the browser keep the element's content as text instead of running
// it. The script finds its places by the ids run, difficulty, levels and balance-data and by the
// class charts, so these must stay the same in both halves. The classes it gives to shapes and
// rows, such as box, outlier, loop and hot, get their look from the rules here. The delimiter
// "page" lets the raw text contain a quote after a bracket without ending the literal.
const char* const kPageStart = R"page(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Balance report</title>
<style>
body { font: 14px/1.4 system-ui, sans-serif; margin: 24px; color: #222; background: #fafafa; }
h1 { font-size: 22px; margin: 0 0 4px; }
h2 { font-size: 18px; margin: 28px 0 8px; }
h3 { font-size: 14px; margin: 16px 0 4px; font-weight: 600; }
.charts { display: flex; flex-wrap: wrap; gap: 16px; }
figure { margin: 0; background: #fff; border: 1px solid #ddd; border-radius: 6px; padding: 8px; }
figcaption { font-weight: 600; margin-bottom: 4px; }
svg text { font-size: 11px; fill: #444; }
svg .axis { stroke: #999; stroke-width: 1; }
svg .grid { stroke: #eee; stroke-width: 1; }
svg .bar.win { fill: #3a8f5c; }
svg .box { fill: #c9d7ea; stroke: #1f4e89; stroke-width: 1; }
svg .median { stroke: #1f4e89; stroke-width: 3; }
svg .whisker { stroke: #1f4e89; stroke-width: 1; }
svg .outlier { fill: none; stroke: #d0473d; stroke-width: 1.5; }
svg .break { stroke: #999; stroke-width: 1; stroke-dasharray: 2 2; }
svg .skill-line { fill: none; stroke-width: 2; }
svg .obstacle { stroke: #777; stroke-width: 1; stroke-dasharray: 3 3; }
svg .loop { fill: none; stroke: #d0021b; stroke-width: 2.5; }
table { border-collapse: collapse; background: #fff; margin-top: 8px; }
th, td { border: 1px solid #ddd; padding: 3px 8px; text-align: right; }
th { background: #f0f0f0; }
.legend span { display: inline-block; width: 10px; height: 10px; margin: 0 4px 0 12px; }
.hot { background: #fbe3e1; }
</style>
</head>
<body>
<h1>Balance report</h1>
<p id="run"></p>
<section id="difficulty"><h2>Difficulty across levels</h2><div class="charts"></div></section>
<div id="levels"></div>
<script type="application/json" id="balance-data">)page";

// Closes the data element, then parses it and draws. The functions build on each other: el creates
// a node, figure a captioned drawing, and frame the axis and the function y, which turns a value
// into a height. roundTicks picks the axis: a top of 7 with 4 ticks gives a raw step of 1.75, so a
// step of 2 and a top of 8. Labels go in through textContent or text nodes, so markup in a name
// shows as plain characters. The code at the end draws the difficulty charts first and then a
// section for each level.
const char* const kPageEnd = R"page(</script>
<script>
(function () {
  "use strict";
  const data = JSON.parse(document.getElementById("balance-data").textContent);
  const NS = "http://www.w3.org/2000/svg";
  const SKILL_COLOURS = { hold: "#7f7f7f", novice: "#d0473d", casual: "#e39b2d", skilled: "#3a8f5c", expert: "#4a78b5" };
  const KIND_COLOURS = ["#4a78b5", "#e39b2d", "#3a8f5c", "#8e5bb5", "#d0473d", "#2aa1a1", "#b5a04a", "#7f7f7f",
                        "#c76fa8", "#5f8f3a", "#999999"];
  const KIND_NAMES = { stickObs: "shuttle", laser: "laser", glovesObs: "gloves", squareMoveObs: "square mover",
                       stoneobs: "falling stones", punch: "punch", balls: "balls", CarPath: "moving platform",
                       threadmill: "treadmill", other: "other" };

  function el(name, attributes, parent, text) {
    const node = name.startsWith("svg:") ? document.createElementNS(NS, name.slice(4)) : document.createElement(name);
    for (const [key, value] of Object.entries(attributes || {})) node.setAttribute(key, String(value));
    if (text !== undefined) node.textContent = String(text);
    if (parent) parent.appendChild(node);
    return node;
  }
  function titled(node, text) { el("svg:title", {}, node, text); return node; }
  function percent(share) { return (100 * share).toFixed(1) + " %"; }
  function figure(parent, caption, width, height, cls) {
    const box = el("figure", {}, parent);
    el("figcaption", {}, box, caption);
    const svg = el("svg:svg", { width: width, height: height, viewBox: "0 0 " + width + " " + height, class: "plot " + cls }, box);
    return { box: box, svg: svg };
  }
  // Ticks at round numbers: a step of 1, 2, 2.5 or 5 times a power of ten, about `count` of them.
  function roundTicks(top, count) {
    if (!(top > 0)) return { top: 1, step: 0.25 };
    const raw = top / count, power = Math.pow(10, Math.floor(Math.log10(raw)));
    const step = [1, 2, 2.5, 5, 10].map((m) => m * power).find((s) => s >= raw);
    return { top: Math.ceil(top / step - 1e-9) * step, step: step };
  }
  // A frame with a left value axis from `low` (default 0) to `top`, ticks every `step`.
  function frame(svg, width, height, top, step, format, extraTop, low) {
    const base = low || 0;
    const area = { left: 48, right: width - 12, top: 10 + (extraTop || 0), bottom: height - 34 };
    const y = (value) => area.bottom - (area.bottom - area.top) * (top > base ? (value - base) / (top - base) : 0);
    for (let value = base; value <= top + step / 1000; value += step) {
      el("svg:line", { class: "grid", x1: area.left, x2: area.right, y1: y(value), y2: y(value) }, svg);
      el("svg:text", { x: area.left - 4, y: y(value) + 4, "text-anchor": "end", class: "tick" }, svg, format(value));
    }
    el("svg:line", { class: "axis", x1: area.left, x2: area.left, y1: area.top, y2: area.bottom }, svg);
    el("svg:line", { class: "axis", x1: area.left, x2: area.right, y1: area.bottom, y2: area.bottom }, svg);
    return { area: area, y: y };
  }
  function legend(box, entries) {
    const div = el("div", { class: "legend" }, box);
    for (const [colour, label] of entries) {
      el("span", { style: "background:" + colour }, div);
      div.appendChild(document.createTextNode(label));
    }
  }
  const pct = (v) => (100 * v).toFixed(0) + "%";
  const skills = data.head.skills;
  const levels = data.head.levels;
  const summary = (level, skill) => data.levels.find((s) => s.level === level && s.skill === skill);
  const skillColour = (skill) => SKILL_COLOURS[skill] || "#8e5bb5";

  // One line a skill across the levels.
  function acrossLevels(parent, caption, value, top, step, format) {
    const width = Math.max(320, 80 + 60 * levels.length), height = 240;
    const { box, svg } = figure(parent, caption, width, height, "plot-difficulty");
    const { area, y } = frame(svg, width, height, top, step, format);
    const slot = (area.right - area.left) / Math.max(1, levels.length);
    const x = (i) => area.left + slot * (i + 0.5);
    levels.forEach((l, i) => el("svg:text", { x: x(i), y: area.bottom + 14, "text-anchor": "middle" }, svg, l.name.replace("Level", "L")));
    for (const skill of skills) {
      const points = levels.map((l, i) => [x(i), y(value(summary(l.index, skill)))]);
      el("svg:polyline", { class: "skill-line", "data-skill": skill, stroke: skillColour(skill),
                           points: points.map((p) => p.join(",")).join(" ") }, svg);
      points.forEach((p, i) => titled(el("svg:circle", { cx: p[0], cy: p[1], r: 3, fill: skillColour(skill), class: "point" }, svg),
                                      skill + ", " + levels[i].name + ": " + format(value(summary(levels[i].index, skill)))));
    }
    legend(box, skills.map((s) => [skillColour(s), s]));
  }

  // Boxes of round time by level and skill. The axis ends a little above the
  // highest whisker; outliers above it are drawn in a band over a break.
  function roundTimes(parent) {
    const groups = levels.length * skills.length;
    const width = Math.max(360, 80 + 12 * groups + 16 * levels.length), height = 280;
    const { box, svg } = figure(parent, "Round time (s) by level and skill: middle half, median, whiskers; outliers circled",
                                width, height, "plot-times");
    const spreads = data.levels.map((s) => s.seconds).filter((s) => s);
    // The axis starts at the round number below the shortest whisker, so the boxes are not squashed either.
    const highest = Math.max(1, ...spreads.map((s) => s.whisker_high)) * 1.05;
    const lowest = Math.min(highest, ...spreads.map((s) => s.whisker_low));
    const step = roundTicks(Math.max(1, highest - lowest * 0.95), 5).step;
    const top = Math.ceil(highest / step - 1e-9) * step;
    const low = Math.max(0, Math.floor((lowest * 0.95) / step) * step);
    const { area, y } = frame(svg, width, height, top, step, (v) => String(+v.toFixed(1)), 22, low);
    const band = area.top - 14;
    el("svg:line", { class: "break", x1: area.left, x2: area.right, y1: area.top - 4, y2: area.top - 4 }, svg);
    const slot = (area.right - area.left) / Math.max(1, levels.length), inner = slot / (skills.length + 1);
    levels.forEach((l, i) => {
      el("svg:text", { x: area.left + slot * (i + 0.5), y: area.bottom + 14, "text-anchor": "middle" }, svg, l.name.replace("Level", "L"));
      skills.forEach((skill, k) => {
        const s = summary(l.index, skill) && summary(l.index, skill).seconds;
        if (!s) return;
        const c = area.left + slot * i + inner * (k + 1), w = inner * 0.7;
        el("svg:line", { class: "whisker", x1: c, x2: c, y1: y(s.whisker_high), y2: y(s.whisker_low) }, svg);
        titled(el("svg:rect", { class: "box", "data-skill": skill, x: c - w / 2, width: w, y: y(s.p75),
                                height: Math.max(1, y(s.p25) - y(s.p75)), style: "fill:" + skillColour(skill) + "55" }, svg),
               l.name + ", " + skill + ": median " + s.median + " s, middle half " + s.p25 + "-" + s.p75 + " s");
        el("svg:line", { class: "median", x1: c - w / 2, x2: c + w / 2, y1: y(s.median), y2: y(s.median) }, svg);
        s.outliers.forEach((t) => titled(el("svg:circle", { class: "outlier", cx: c, cy: t > top ? band : y(Math.max(low, t)), r: 3 }, svg),
                                         l.name + ", " + skill + ": " + t + " s"));
      });
    });
    el("svg:text", { x: area.left - 4, y: band + 4, "text-anchor": "end" }, svg, ">" + top);
    legend(box, skills.map((s) => [skillColour(s), s]));
  }

  // Win rate by skill for one level.
  function skillCurve(parent, level) {
    const width = Math.max(280, 80 + 60 * skills.length), height = 220;
    const { svg } = figure(parent, "Skill curve: win rate by skill", width, height, "plot-skill");
    const { area, y } = frame(svg, width, height, 1, 0.25, pct);
    const slot = (area.right - area.left) / Math.max(1, skills.length);
    skills.forEach((skill, k) => {
      const s = summary(level.index, skill);
      const x = area.left + slot * k + slot * 0.2;
      titled(el("svg:rect", { class: "bar win", x: x, width: slot * 0.6, y: y(s.win_rate), height: area.bottom - y(s.win_rate),
                              style: "fill:" + skillColour(skill) }, svg), skill + ": " + percent(s.win_rate));
      el("svg:text", { x: x + slot * 0.3, y: area.bottom + 14, "text-anchor": "middle" }, svg, skill);
      el("svg:text", { x: x + slot * 0.3, y: y(s.win_rate) - 3, "text-anchor": "middle" }, svg, pct(s.win_rate));
    });
  }

  // Every runner's knock-backs along the course over all skills, stacked by
  // obstacle kind, with a line at each obstacle and a ring at those that looped.
  function along(parent, level) {
    const rows = skills.map((skill) => summary(level.index, skill));
    const n = rows[0].along.stretches;
    const kinds = [...new Set(rows.flatMap((r) => Object.keys(r.along.kinds)))].sort();
    const counts = kinds.map((kind) => Array.from({ length: n }, (_, i) => rows.reduce((sum, r) => sum + ((r.along.kinds[kind] || [])[i] || 0), 0)));
    const totals = Array.from({ length: n }, (_, i) => counts.reduce((sum, c) => sum + c[i], 0));
    const width = 760, height = 260;
    const { box, svg } = figure(parent, "Where knock-backs happen along the course (every runner, all skills), by obstacle kind",
                                width, height, "plot-course");
    const { top, step } = roundTicks(Math.max(1, ...totals), 4);
    const { area, y } = frame(svg, width, height, top, step, (v) => String(+v.toFixed(1)), 8);
    const slot = (area.right - area.left) / n;
    const kindColour = (kind) => KIND_COLOURS[kinds.indexOf(kind) % KIND_COLOURS.length];
    for (let i = 0; i < n; ++i) {
      let base = 0;
      kinds.forEach((kind, k) => {
        const count = counts[k][i];
        if (count <= 0) return;
        titled(el("svg:rect", { class: "bar kind", "data-kind": kind, x: area.left + slot * i + 1, width: slot - 2,
                                y: y(base + count), height: y(base) - y(base + count), style: "fill:" + kindColour(kind) }, svg),
               (KIND_NAMES[kind] || kind) + ", course " + (i / n).toFixed(3) + "-" + ((i + 1) / n).toFixed(3) + ": " + count);
        base += count;
      });
    }
    for (let t = 0; t <= 4; ++t)
      el("svg:text", { x: area.left + ((area.right - area.left) * t) / 4, y: area.bottom + 14, "text-anchor": "middle" }, svg, (t / 4).toFixed(2));
    el("svg:text", { x: (area.left + area.right) / 2, y: area.bottom + 28, "text-anchor": "middle" }, svg, "course position");
    const obstacles = new Map();
    for (const r of rows)
      for (const o of r.obstacles)
        if (o.at !== null) {
          const known = obstacles.get(o.obstacle) || { at: o.at, kind: o.kind, loops: 0 };
          known.loops += o.loops;
          obstacles.set(o.obstacle, known);
        }
    [...obstacles.entries()].sort((a, b) => a[0] - b[0]).forEach(([number, o], k) => {
      const x = area.left + (area.right - area.left) * o.at;
      el("svg:line", { class: "obstacle", x1: x, x2: x, y1: area.top, y2: area.bottom }, svg);
      el("svg:text", { x: x + 2, y: area.top + 2 + 11 * (k % 2) }, svg, "#" + number);
      if (o.loops > 0)
        titled(el("svg:circle", { class: "loop", cx: x, cy: area.bottom - 6, r: 6 }, svg),
               "#" + number + " (" + (KIND_NAMES[o.kind] || o.kind) + "): " + o.loops + " loops");
    });
    legend(box, kinds.map((k) => [kindColour(k), KIND_NAMES[k] || k]).concat([["#d0021b", "ring: loops (a runner sent back more than 3 times)"]]));
  }
  function table(parent, head, rows) {
    const t = el("table", {}, parent);
    const r = el("tr", {}, el("thead", {}, t));
    head.forEach((h) => el("th", {}, r, h));
    const body = el("tbody", {}, t);
    rows.forEach((row) => {
      const tr = el("tr", {}, body);
      row.cells.forEach((c) => el("td", {}, tr, c));
      if (row.hot) tr.setAttribute("class", "hot");
    });
    return t;
  }

  const run = data.head;
  document.getElementById("run").textContent =
    run.seeds + " seeded bot rounds a level and skill" + (run.shard ? ", shard " + run.shard + " only" : "") + ", " +
    levels.length + " level" + (levels.length === 1 ? "" : "s") + ", skills " + skills.join(", ") + ".";
  const charts = document.querySelector("#difficulty .charts");
  acrossLevels(charts, "Win rate by level, a line a skill", (s) => s.win_rate, 1, 0.25, pct);
  const hits = roundTicks(Math.max(0.1, ...data.levels.map((s) => s.knockbacks_per_round.player)), 4);
  acrossLevels(charts, "Player knock-backs a round, a line a skill", (s) => s.knockbacks_per_round.player, hits.top, hits.step,
               (v) => String(+v.toFixed(2)));
  roundTimes(charts);

  const holder = document.getElementById("levels");
  const best = skills[skills.length - 1];
  for (const level of levels) {
    const section = el("section", { class: "level", id: "level-" + level.index }, holder);
    el("h2", {}, section, level.name + " (scene " + level.index + ")");
    const charts = el("div", { class: "charts" }, section);
    skillCurve(charts, level);
    along(charts, level);
    el("h3", {}, section, "By skill");
    table(section, ["skill", "rounds", "won", "lost", "unfinished", "median s", "middle half s", "player knock-backs a round",
                    "rounds with a loop", "worst loop"],
          skills.map((skill) => {
            const s = summary(level.index, skill), w = s.loops.worst;
            return { hot: s.loops.rounds > 0, cells: [skill, s.rounds, s.won, s.lost, s.unfinished, s.seconds ? s.seconds.median : "-",
              s.seconds ? s.seconds.p25 + "-" + s.seconds.p75 : "-", s.knockbacks_per_round.player.toFixed(2), s.loops.rounds,
              w ? w.name + " sent back " + w.times + " times by #" + w.obstacle + " (" + (KIND_NAMES[w.kind] || w.kind) + "), seed " + w.seed : "-"] };
          }));
    el("h3", {}, section, "Obstacles: share of the rounds reaching each that it sends the player back (rows in red: more than 60 % for " + best + ")");
    const rows = new Map();
    for (const skill of skills)
      for (const o of summary(level.index, skill).obstacles) {
        const row = rows.get(o.obstacle) || { o: o, rates: {}, loops: 0 };
        row.rates[skill] = o.reached ? o.player_rate : null;
        row.loops += o.loops;
        rows.set(o.obstacle, row);
      }
    table(section, ["obstacle", "kind", "course position"].concat(skills, ["loops"]),
          [...rows.values()].sort((a, b) => a.o.obstacle - b.o.obstacle).map((row) => ({
            hot: row.rates[best] > 0.6,
            cells: ["#" + row.o.obstacle, KIND_NAMES[row.o.kind] || row.o.kind || "-", row.o.at === null ? "-" : row.o.at.toFixed(3)]
              .concat(skills.map((s) => (row.rates[s] === null || row.rates[s] === undefined ? "-" : percent(row.rates[s]))), [row.loops]),
          })));
    el("h3", {}, section, "Placings of the player");
    const places = Object.keys(summary(level.index, skills[0]).placings);
    table(section, ["skill"].concat(places.map((p) => "place " + p), ["lost"]),
          skills.map((skill) => { const s = summary(level.index, skill);
            return { cells: [skill].concat(places.map((p) => s.placings[p] || 0), [s.eliminated.player]) }; }));
  }
})();
</script>
</body>
</html>
)page";

}  // namespace

// Turns a JSON value into text that can stand inside an HTML script element. The HTML parser looks
// for the closing tag without knowing about JSON strings, so a level name containing "</script>"
// would end the data early and leave the page's script with broken JSON. Replacing the angle
// brackets and the ampersand by JSON escapes avoids this and changes no value: JSON.parse turns
// them back into the same characters.
std::string scriptSafeJson(const nlohmann::ordered_json& value) {
    // An indent of -1 writes everything on one line. The third argument leaves non-ASCII
    // characters as UTF-8, which matches the charset the page declares. With the replace handler,
    // bytes that are not valid UTF-8 become the replacement character; the default handler would
    // throw, and one bad name would cost the whole report.
    const std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::string safe;
    // Room for the case without escapes. Each escape writes six characters for one, so a text that
    // has them may still grow the string.
    safe.reserve(text.size());
    // Going byte by byte is enough for UTF-8, because the bytes of a multi-byte character are all
    // 0x80 or above and cannot be mistaken for one of the three ASCII characters tested here.
    for (const char c : text) {
        if (c == '<') safe += "\\u003c";
        else if (c == '>') safe += "\\u003e";
        else if (c == '&') safe += "\\u0026";
        else safe += c;
    }
    return safe;
}

// Both arguments must come from the same run, since the script looks up a summary for each level
// and skill that the head names. Nothing is checked here: a missing key shows only when the page
// is opened.
std::string balancePage(const nlohmann::ordered_json& head, const std::vector<nlohmann::ordered_json>& summaries) {
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    // The script takes its order from the head: skills gives the order of lines, bars and table
    // rows, and levels the order of sections, each level with a name and an index. The last skill
    // counts as the best one, and an obstacle's row turns red when it sends back more than 60 % of
    // that skill's rounds that reach it. So the strongest skill has to stand last. The head also
    // supplies the seed count and, for a partial run, the shard named in the opening line.
    data["head"] = head;
    // One summary for each pair of level and skill, matched by its level and skill fields. Its
    // seconds may be null, which leaves out the box and prints a dash. Otherwise the whiskers set
    // the time axis: with the lowest at 20 and the highest at 40, the padded range runs from 19 to
    // 42, the step is 5 and the axis goes from 15 to 45. An outlier of 60 is then drawn in the
    // band above the break, so a few very long rounds do not flatten the boxes.
    data["levels"] = summaries;
    // The three parts must join in this order, as the first ends right after the opening tag of
    // the data element and the last begins with its closing tag. The JSON goes through
    // scriptSafeJson as a whole, which covers keys as well as values. The constant halves do not,
    // since their own tags have to stay markup. Making a std::string of the first part is what
    // lets + join the others to it.
    return std::string(kPageStart) + scriptSafeJson(data) + kPageEnd;
}

}  // namespace race_app
