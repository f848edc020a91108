/*
 * Builds the balance report as a single HTML page that carries its own styles, script and data.
 * The page is two fixed pieces of text with a JSON document between them: `balancePage` gathers
 * the run's head and the level summaries into that document, `scriptSafeJson` encodes it for its
 * place inside a script element, and the browser draws the charts and tables from it when the page
 * opens. The C++ side computes no figures, so a key renamed in the summaries has to be renamed in
 * the page's script as well.
 */
#include "apps/sim/BalancePage.h"

namespace race_app {

namespace {

// Ends inside an open script element whose type is JSON, so the browser keeps the data as text and
// does not run it; the data must follow directly. The script in `kPageEnd` finds its places
// through the ids "run", "difficulty", "levels" and "balance-data", and picks bar colours through
// the classes "win", "time", "player" and "ai". The legend repeats the player and AI colours as
// literal values, so a change to those two styles has to be made there too. The raw string's
// delimiter lets quotes and brackets stand unescaped.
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
svg .bar.time { fill: #c9d7ea; }
svg .median { stroke: #1f4e89; stroke-width: 3; }
svg .whisker { stroke: #1f4e89; stroke-width: 1; }
svg .bar.player { fill: #d0473d; }
svg .bar.ai { fill: #4a78b5; }
svg .obstacle { stroke: #777; stroke-width: 1; stroke-dasharray: 3 3; }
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

// Closes the data element, then parses it and draws. Values reach the page as text nodes or
// attributes, not as HTML source. `niceTop` rounds an axis up to 1, 2, 2.5, 5 or 10 times a power
// of ten: 37 has the step 10, and 50 is the first multiple that covers it. `frame` maps values to
// heights downwards: in a chart 220 high, half the top value lies at 186 - 176 * 0.5 = 98. A null
// `seconds` leaves a level's time bar out, and a null `at` leaves an obstacle in the table but off
// the course chart.
const char* const kPageEnd = R"page(</script>
<script>
(function () {
  "use strict";
  const data = JSON.parse(document.getElementById("balance-data").textContent);
  const NS = "http://www.w3.org/2000/svg";

  function el(name, attributes, parent, text) {
    const node = name.startsWith("svg:") ? document.createElementNS(NS, name.slice(4)) : document.createElement(name);
    for (const [key, value] of Object.entries(attributes || {})) node.setAttribute(key, String(value));
    if (text !== undefined) node.textContent = String(text);
    if (parent) parent.appendChild(node);
    return node;
  }
  function percent(share) { return (100 * share).toFixed(1) + " %"; }
  function figure(parent, caption, width, height) {
    const box = el("figure", {}, parent);
    el("figcaption", {}, box, caption);
    const svg = el("svg:svg", { width: width, height: height, viewBox: "0 0 " + width + " " + height }, box);
    return { box: box, svg: svg };
  }
  // A frame with a left value axis: returns the drawing area and the value-to-y mapping.
  function frame(svg, width, height, top, ticks, format) {
    const area = { left: 44, right: width - 10, top: 10, bottom: height - 34 };
    const y = (value) => area.bottom - (area.bottom - area.top) * (top > 0 ? value / top : 0);
    for (let i = 0; i <= ticks; ++i) {
      const value = (top * i) / ticks;
      el("svg:line", { class: "grid", x1: area.left, x2: area.right, y1: y(value), y2: y(value) }, svg);
      el("svg:text", { x: area.left - 4, y: y(value) + 4, "text-anchor": "end" }, svg, format(value));
    }
    el("svg:line", { class: "axis", x1: area.left, x2: area.left, y1: area.top, y2: area.bottom }, svg);
    el("svg:line", { class: "axis", x1: area.left, x2: area.right, y1: area.bottom, y2: area.bottom }, svg);
    return { area: area, y: y };
  }
  function niceTop(value) {
    if (!(value > 0)) return 1;
    const step = Math.pow(10, Math.floor(Math.log10(value)));
    for (const m of [1, 2, 2.5, 5, 10]) if (m * step >= value) return m * step;
    return 10 * step;
  }
  // One bar a level, labelled under the axis.
  function levelBars(parent, caption, values, top, format, cls) {
    const width = Math.max(240, 60 + 56 * values.length), height = 220;
    const { svg } = figure(parent, caption, width, height);
    const { area, y } = frame(svg, width, height, top, 4, format);
    const slot = (area.right - area.left) / Math.max(1, values.length);
    values.forEach((v, i) => {
      const x = area.left + slot * i + slot * 0.2;
      el("svg:rect", { class: "bar " + cls, x: x, width: slot * 0.6, y: y(v.value), height: area.bottom - y(v.value) }, svg)
        .appendChild(el("svg:title", {}, null, v.label + ": " + format(v.value)));
      el("svg:text", { x: x + slot * 0.3, y: area.bottom + 14, "text-anchor": "middle" }, svg, v.label);
      el("svg:text", { x: x + slot * 0.3, y: y(v.value) - 3, "text-anchor": "middle" }, svg, format(v.value));
    });
    svg.setAttribute("class", "plot plot-difficulty");
    return svg;
  }
  function roundTimes(parent, levels) {
    const width = Math.max(240, 60 + 56 * levels.length), height = 220;
    const { svg } = figure(parent, "Round time (s): median, middle half, range", width, height);
    svg.setAttribute("class", "plot plot-difficulty");
    const top = niceTop(Math.max(1, ...levels.map((l) => (l.seconds ? l.seconds.max : 0))));
    const { area, y } = frame(svg, width, height, top, 4, (v) => v.toFixed(0));
    const slot = (area.right - area.left) / Math.max(1, levels.length);
    levels.forEach((l, i) => {
      const centre = area.left + slot * (i + 0.5);
      el("svg:text", { x: centre, y: area.bottom + 14, "text-anchor": "middle" }, svg, l.name);
      if (!l.seconds) return;
      const s = l.seconds;
      el("svg:line", { class: "whisker", x1: centre, x2: centre, y1: y(s.max), y2: y(s.min) }, svg);
      el("svg:rect", { class: "bar time", x: centre - slot * 0.25, width: slot * 0.5, y: y(s.p75),
                       height: Math.max(1, y(s.p25) - y(s.p75)) }, svg);
      el("svg:line", { class: "median", x1: centre - slot * 0.25, x2: centre + slot * 0.25, y1: y(s.median), y2: y(s.median) }, svg)
        .appendChild(el("svg:title", {}, null, l.name + ": median " + s.median + " s"));
    });
  }
  // Knock-backs in each stretch of the course, the player's and the AI's side by side,
  // with a dashed line where each obstacle starts.
  function along(parent, level) {
    const width = 720, height = 240;
    const { box, svg } = figure(parent, "Where knock-backs happen along the course", width, height);
    svg.setAttribute("class", "plot plot-course");
    const a = level.along, n = a.stretches;
    const top = niceTop(Math.max(1, ...a.player, ...a.ai));
    const { area, y } = frame(svg, width, height, top, 4, (v) => String(+v.toFixed(1)));
    const slot = (area.right - area.left) / n;
    for (let i = 0; i < n; ++i) {
      const x = area.left + slot * i;
      [["player", a.player[i]], ["ai", a.ai[i]]].forEach(([who, count], k) => {
        if (count <= 0) return;
        el("svg:rect", { class: "bar " + who, x: x + slot * (0.1 + 0.4 * k), width: slot * 0.4, y: y(count),
                         height: area.bottom - y(count) }, svg)
          .appendChild(el("svg:title", {}, null, (who === "player" ? "player" : "AI") + ", course " +
                          (i / n).toFixed(3) + "-" + ((i + 1) / n).toFixed(3) + ": " + count));
      });
    }
    for (let t = 0; t <= 4; ++t)
      el("svg:text", { x: area.left + ((area.right - area.left) * t) / 4, y: area.bottom + 14, "text-anchor": "middle" },
         svg, (t / 4).toFixed(2));
    el("svg:text", { x: (area.left + area.right) / 2, y: area.bottom + 28, "text-anchor": "middle" }, svg, "course position");
    // Labels of neighbouring obstacles alternate in height so that close ones stay apart.
    level.obstacles.filter((o) => o.at !== null).forEach((o, k) => {
      const x = area.left + (area.right - area.left) * o.at;
      el("svg:line", { class: "obstacle", x1: x, x2: x, y1: area.top, y2: area.bottom }, svg);
      el("svg:text", { x: x + 2, y: area.top + 10 + 12 * (k % 2) }, svg, "#" + o.obstacle);
    });
    const legend = el("div", { class: "legend" }, box);
    for (const [cls, label] of [["#d0473d", "player"], ["#4a78b5", "AI runners"]]) {
      el("span", { style: "background:" + cls }, legend);
      legend.appendChild(document.createTextNode(label));
    }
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
    run.seeds + " seeded bot rounds a level" + (run.shard ? ", shard " + run.shard + " only" : "") + ", " +
    data.levels.length + " level" + (data.levels.length === 1 ? "" : "s") + ".";
  const charts = document.querySelector("#difficulty .charts");
  levelBars(charts, "Bot win rate", data.levels.map((l) => ({ label: l.name, value: l.win_rate })), 1,
            (v) => (100 * v).toFixed(0) + "%", "win");
  roundTimes(charts, data.levels);
  levelBars(charts, "Player knock-backs a round", data.levels.map((l) => ({ label: l.name, value: l.knockbacks_per_round.player })),
            niceTop(Math.max(...data.levels.map((l) => l.knockbacks_per_round.player))), (v) => v.toFixed(1), "player");

  const holder = document.getElementById("levels");
  for (const level of data.levels) {
    const section = el("section", { class: "level", id: "level-" + level.level }, holder);
    el("h2", {}, section, level.name + " (scene " + level.level + ")");
    const s = level.seconds;
    el("p", {}, section, level.rounds + " rounds: won " + level.won + ", lost " + level.lost +
       (level.unfinished ? ", unfinished " + level.unfinished : "") + "; bot win rate " + percent(level.win_rate) +
       (s ? "; round time median " + s.median + " s (middle half " + s.p25 + "-" + s.p75 + " s, range " + s.min + "-" + s.max + " s)" : ""));
    const charts = el("div", { class: "charts" }, section);
    along(charts, level);
    el("h3", {}, section, "Obstacles (rows in red send the player back in more than 60 % of the rounds that reach them)");
    table(section, ["obstacle", "course position", "player reaches it", "sends the player back", "player knock-backs", "AI knock-backs a round"],
          level.obstacles.map((o) => ({
            hot: o.player_rate > 0.6,
            cells: ["#" + o.obstacle, o.at === null ? "-" : o.at.toFixed(3), percent(o.reach_rate),
                    o.reached ? percent(o.player_rate) : "-", o.player_knockbacks, o.ai_per_round.toFixed(2)],
          })));
    el("h3", {}, section, "Placings of the player and eliminations");
    const places = Object.entries(level.placings);
    table(section, places.map(([p]) => "place " + p).concat(["lost"]),
          [{ cells: places.map(([, n]) => n).concat([level.eliminated.player]) }]);
    const out = Object.entries(level.eliminated.runner_index);
    if (out.length)
      table(section, ["eliminated runner (index)"].concat(out.map(([i]) => i)), [{ cells: ["rounds"].concat(out.map(([, n]) => n)) }]);
  }
})();
</script>
</body>
</html>
)page";

}  // namespace

std::string scriptSafeJson(const nlohmann::ordered_json& value) {
    // The indent of -1 gives one compact line. Text beyond ASCII stays as UTF-8, which matches the
    // charset the page declares. With the `replace` handler a byte sequence that is not valid
    // UTF-8, for instance in a level name, becomes the replacement character; the default handler
    // would throw and no page would be made.
    const std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::string safe;
    // Sized for the usual case with few escapes. An escape takes six characters in place of one,
    // so the string may still grow beyond this.
    safe.reserve(text.size());
    // Going byte by byte does not split characters: in UTF-8 the bytes of a multi-byte character
    // are all 0x80 or above and cannot equal one of the three compared here.
    for (const char c : text) {
        if (c == '<') safe += "\\u003c";
        else if (c == '>') safe += "\\u003e";
        else if (c == '&') safe += "\\u0026";
        else safe += c;
    }
    return safe;
}

// Takes the head and summaries as finished JSON and adds nothing to them. An empty list of
// summaries still gives a working page: the script then draws empty charts, with `niceTop` falling
// back to 1 for the axis.
std::string balancePage(const nlohmann::ordered_json& head, const std::vector<nlohmann::ordered_json>& summaries) {
    // The ordered type writes keys in the order they were added, so equal input gives the same
    // page text. "head" and "levels" are the two names the script reads from the parsed data.
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["head"] = head;
    data["levels"] = summaries;
    // The first piece is made a `std::string` so that the plus signs join text. No separator is
    // needed, since the parts meet exactly at the bounds of the data element.
    return std::string(kPageStart) + scriptSafeJson(data) + kPageEnd;
}

}  // namespace race_app
