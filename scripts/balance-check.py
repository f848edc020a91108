#!/usr/bin/env python3
"""Judges the balance goals on two `race balance` reports: the handmade
levels (figures and verdicts; enforced only with --enforce-handmade) and the
made levels (a `hold` win or a loop there fails the check; the other goals
are verdicts, and the casual band is judged over the whole sample as well).
Called by `scripts/balance --check`:

  balance-check.py [--enforce-handmade] HANDMADE.jsonl MADE.jsonl

Goals (per level and skill, over the report's seeds):
  hold      qualifies on no level but level 1 (at most 5 % of its rounds
            elsewhere; on a made level in no round at all)
  expert    wins at least 95 %;  skilled at least 70 %
  casual    falls from >= 85 % on level 1 to <= 40 % on level 12, never
            rising from one level to the next nor dropping more than 8
            points at once; made levels in the band 35-45 %
  loops     none: no runner sent back more than 3 times by one obstacle in a
            round. The `hold` bot's own runner is left out: it never stops
            by design, so an obstacle that sends it back again and again is
            the level asking for skill, and `race validate` already refuses
            a restart point where that happens on every pass.
  obstacles every numbered obstacle sends a `casual` bot back in at least
            5 % of the rounds that reach it
  median    a `casual` round takes 30-60 s (median)
"""
import json
import sys


def load(path):
    rows = {}
    for line in open(path):
        d = json.loads(line)
        if d.get("kind") == "level":
            rows.setdefault(d["level"], {"name": d["name"]})[d["skill"]] = d
    return rows


def loops_without_hold(path):
    """Loops per level from the round lines, the hold bot's own runner left out."""
    found = {}
    for line in open(path):
        d = json.loads(line)
        if d.get("kind") != "round":
            continue
        for loop in d.get("loops", []):
            if d["skill"] == "hold" and loop.get("runner") == "player":
                continue
            worst = found.get(d["level"])
            if worst is None or loop["times"] > worst[0]["times"]:
                found[d["level"]] = (loop, d["skill"], d["seed"])
    return found


def pct(x):
    return "%.0f%%" % (100 * x)


def verdicts(rows, loops, made, enforce=False):
    failed = []
    previous_casual = None
    for level in sorted(rows):
        r = rows[level]
        name = r["name"]
        notes = []

        def goal(ok, text, hard=False):
            notes.append(("ok   " if ok else "MISS ") + text)
            if hard and not ok:
                failed.append("%s: %s" % (name, text))

        hold, expert, skilled, casual = (r.get(s) for s in ("hold", "expert", "skilled", "casual"))
        if hold:
            if made:
                goal(hold["won"] == 0, "hold wins %d of %d rounds (none allowed)" % (hold["won"], hold["rounds"]),
                     hard=True)
            elif level != 1:
                goal(hold["win_rate"] <= 0.05, "hold wins %s (at most 5%%)" % pct(hold["win_rate"]), hard=enforce)
        if expert:
            goal(expert["win_rate"] >= 0.95, "expert wins %s (at least 95%%)" % pct(expert["win_rate"]))
        if skilled:
            goal(skilled["win_rate"] >= 0.70, "skilled wins %s (at least 70%%)" % pct(skilled["win_rate"]))
        if casual:
            rate = casual["win_rate"]
            if made:
                goal(0.35 <= rate <= 0.45, "casual wins %s (35-45%%)" % pct(rate))
            else:
                if level == 1:
                    goal(rate >= 0.85, "casual wins %s on level 1 (at least 85%%)" % pct(rate))
                if level == 12:
                    goal(rate <= 0.40, "casual wins %s on level 12 (at most 40%%)" % pct(rate))
                if previous_casual is not None:
                    step = rate - previous_casual
                    goal(step <= 0 and step >= -0.08,
                         "casual moves %+.0f points from the level before (0 to -8)" % (100 * step))
                previous_casual = rate
            idle = [o["obstacle"] for o in casual["obstacles"] if o["reached"] and o["player_rate"] < 0.05]
            goal(not idle, "every obstacle sends casual back in 5%% of its rounds (idle: %s)" %
                 (", ".join("#%d" % n for n in idle) or "none"))
            median = casual["seconds"]["median"] if casual["seconds"] else None
            goal(median is not None and 30 <= median <= 60,
                 "casual median round %s s (30-60)" % ("%.1f" % median if median is not None else "-"))
        loop = loops.get(level)
        goal(loop is None, "no loop" if loop is None else "loop: %s %dx by #%d (%s, seed %d)" % (
            loop[0]["name"], loop[0]["times"], loop[0]["obstacle"], loop[1], loop[2]), hard=made or enforce)
        print("%-8s %s" % (name, "; ".join(notes)))
    return failed


def sample_line(rows):
    """The made sample as a whole: casual's rate over all its rounds, expert's worst level."""
    casual = [r["casual"] for r in rows.values() if "casual" in r]
    expert = [r["expert"]["win_rate"] for r in rows.values() if "expert" in r]
    if not casual:
        return
    rate = sum(c["won"] for c in casual) / max(1, sum(c["rounds"] for c in casual))
    print("made sample: casual wins %s of its rounds (35-45%%: %s); expert's worst level %s (at least 95%%: %s)" % (
        pct(rate), "ok" if 0.35 <= rate <= 0.45 else "MISS", pct(min(expert)) if expert else "-",
        "ok" if expert and min(expert) >= 0.95 else "MISS"))


def main():
    args = sys.argv[1:]
    enforce = "--enforce-handmade" in args
    handmade, made = [a for a in args if a != "--enforce-handmade"]
    print("== handmade levels (%s)" % ("enforced: hold wins and loops fail the check" if enforce else
                                       "figures only: BALANCE_ENFORCE_HANDMADE=1 enforces them"))
    failed = verdicts(load(handmade), loops_without_hold(handmade), made=False, enforce=enforce)
    print("== made levels (hold wins and loops fail the check)")
    rows = load(made)
    failed += verdicts(rows, loops_without_hold(made), made=True)
    sample_line(rows)
    if failed:
        print("balance check failed:\n  " + "\n  ".join(failed))
        return 1
    print("balance check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
