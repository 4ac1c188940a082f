#!/usr/bin/env python3
"""Measure text-line layout against the sample cards' truth lines.

    tools/measure-layout.py [--cli build/bin/karvex] [--cards DIR] [--out DIR] [--per-card]

Every card is laid out by `karvex layout --keep-geometry`: the capture
source's preprocessing without the steps that crop, turn or resize, so line
rectangles stay in the coordinates of the card image, and the line bounds are
scaled to the card (the bounding box of its truth corners), as the full chain
would after cropping. Sources: scan 0, camera 10, guide 11.

Per truth line (its ink "box"):
  good    one layout line has intersection over union >= 0.5 with it
  merged  not good; a layout line holds >= half of it and of another truth line
  split   not good, not merged; >= 2 layout lines lie mostly (>= half) inside it
  missed  anything else
Spurious: layout lines inside the card that hold less than a third of their
area in truth lines (logos, rules, noise). Lines outside the card (desk) are
counted apart. Drawn images go to --out for looking at.
"""
import argparse
import json
import math
import os
import subprocess
import sys

SOURCE_BY_STYLE = {"scan": 0, "camera": 10, "guide": 11}


def area(b):
    return max(0, b[2] - b[0]) * max(0, b[3] - b[1])


def inter(a, b):
    return area([max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])])


def iou(a, b):
    i = inter(a, b)
    u = area(a) + area(b) - i
    return i / u if u else 0.0


def card_bbox(corners):
    xs = [p[0] for p in corners]
    ys = [p[1] for p in corners]
    return [min(xs), min(ys), max(xs), max(ys)]


def classify(truth_boxes, found):
    result = []
    for k, t in enumerate(truth_boxes):
        if any(iou(t, f) >= 0.5 for f in found):
            result.append("good")
            continue
        merged = False
        for f in found:
            if area(t) and inter(t, f) >= 0.5 * area(t):
                others = [o for j, o in enumerate(truth_boxes)
                          if j != k and area(o) and inter(o, f) >= 0.5 * area(o)]
                if others:
                    merged = True
                    break
        if merged:
            result.append("merged")
            continue
        pieces = [f for f in found if area(f) and inter(t, f) >= 0.5 * area(f)]
        result.append("split" if len(pieces) >= 2 else "missed")
    return result


def spurious(truth_boxes, found, bbox):
    inside, outside = 0, 0
    for f in found:
        if not area(f):
            continue
        covered = sum(inter(f, t) for t in truth_boxes)
        if covered >= area(f) / 3:
            continue
        cx, cy = (f[0] + f[2]) / 2, (f[1] + f[3]) / 2
        if bbox[0] <= cx <= bbox[2] and bbox[1] <= cy <= bbox[3]:
            inside += 1
        else:
            outside += 1
    return inside, outside


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", default=os.path.join(root, "build", "bin", "karvex"))
    ap.add_argument("--cards", default=os.path.join(root, "..", "shared", "cards"))
    ap.add_argument("--out", default="")
    ap.add_argument("--per-card", action="store_true")
    args = ap.parse_args()
    args.cli = os.path.abspath(args.cli)

    groups = {}
    def bucket(name):
        return groups.setdefault(name, {"cards": 0, "truth": 0, "good": 0, "merged": 0,
                                        "split": 0, "missed": 0, "spurious": 0, "outside": 0})

    with open(os.path.join(args.cards, "truth.jsonl"), encoding="utf-8") as fh:
        cards = [json.loads(line) for line in fh if line.strip()]
    for card in cards:
        style = card["style"]
        bbox = card_bbox(card["corners"])
        sides = sorted([int(bbox[2] - bbox[0]), int(bbox[3] - bbox[1])], reverse=True)
        out_png = os.path.join(args.out, card["id"] + ".png") if args.out else os.devnull + ".png"
        if not args.out:
            out_png = "/tmp/measure-layout-%d.png" % os.getpid()
        cmd = [args.cli, "layout", "--json", "--keep-geometry",
               "--source", str(SOURCE_BY_STYLE.get(style, 0)),
               "--scale-sides", "%d,%d" % (sides[0], sides[1]),
               os.path.join(args.cards, card["image"]), out_png]
        run = subprocess.run(cmd, capture_output=True, text=True)
        if run.returncode != 0:
            print("failed:", card["id"], run.stderr.strip(), file=sys.stderr)
            continue
        found = [l["rect"] for l in json.loads(run.stdout)["lines"]]
        truth_boxes = [l["box"] for l in card["lines"]]
        verdicts = classify(truth_boxes, found)
        sp_in, sp_out = spurious(truth_boxes, found, bbox)
        names = ["all", "style:" + ("scan" if style == "scan" else "camera+guide")]
        if style != "scan":
            # Layout reads horizontal lines; a card turned by more than a few
            # degrees needs the chain's deskew, which --keep-geometry leaves out.
            c = card["corners"]
            turn = abs(math.degrees(math.atan2(c[1][1] - c[0][1], c[1][0] - c[0][0])))
            names.append("camera+guide, turn<=5" if turn <= 5 else "camera+guide, turn>5")
        if card.get("layout") == "band":
            names.append("light-on-dark bands")
        for name in names:
            g = bucket(name)
            g["cards"] += 1
            g["truth"] += len(truth_boxes)
            for v in verdicts:
                g[v] += 1
            g["spurious"] += sp_in
            g["outside"] += sp_out
        if args.per_card:
            print("%s %-6s %-11s lines %2d found %2d good %2d merged %d split %d missed %d spurious %d"
                  % (card["id"], style, card.get("layout", ""), len(truth_boxes), len(found),
                     verdicts.count("good"), verdicts.count("merged"), verdicts.count("split"),
                     verdicts.count("missed"), sp_in))
        if not args.out:
            try:
                os.remove(out_png)
            except OSError:
                pass

    print("%-24s %5s %5s %6s %6s %6s %6s %8s %7s" % ("group", "cards", "truth", "good", "merged",
                                                  "split", "missed", "spurious", "outside"))
    for name in ["all", "style:scan", "style:camera+guide", "camera+guide, turn<=5",
                 "camera+guide, turn>5", "light-on-dark bands"]:
        g = groups.get(name)
        if not g:
            continue
        t = max(g["truth"], 1)
        print("%-24s %5d %5d %5.1f%% %5.1f%% %5.1f%% %5.1f%% %8d %7d" % (
            name, g["cards"], g["truth"], 100.0 * g["good"] / t, 100.0 * g["merged"] / t,
            100.0 * g["split"] / t, 100.0 * g["missed"] / t, g["spurious"], g["outside"]))


if __name__ == "__main__":
    main()
