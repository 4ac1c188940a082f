#!/usr/bin/env python3
"""Measure text-line layout against the sample cards' truth lines.

    tools/measure-layout.py [--cli build/bin/karvex] [--cards DIR] [--out DIR] [--per-card]

Every card is laid out by `karvex layout --keep-geometry`: the capture
source's preprocessing without the steps that crop, turn or resize, so line
rectangles stay in the coordinates of the card image, and the line bounds are
scaled to the card (the bounding box of its truth corners), as the full chain
would after cropping. Sources: scan 0, camera 10, guide 11.

With --through-chain the whole chain runs (crop, deskew, resize) and each
card's truth lines ("card_box", on the flat card) are mapped into the
processed card by the scale and offset per axis that best fits the lines
found (hypotheses from single line pairs, refined by least squares, then by
a homography over the corners of roughly matching lines, for tilted camera
cards). The fit favours the layout a little; use it for camera cards, whose
turned frames --keep-geometry cannot judge.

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


def count_good(truth_boxes, found):
    return sum(1 for t in truth_boxes if any(iou(t, f) >= 0.5 for f in found))


def map_point(h, u, v):
    w = h[6] * u + h[7] * v + 1.0
    if abs(w) < 1e-9:
        w = 1e-9
    return (h[0] * u + h[1] * v + h[2]) / w, (h[3] * u + h[4] * v + h[5]) / w


def map_boxes(boxes, tx):
    """Maps boxes by (sx, ox, sy, oy) or by an 8-value homography."""
    if len(tx) == 4:
        sx, ox, sy, oy = tx
        return [[b[0] * sx + ox, b[1] * sy + oy, b[2] * sx + ox, b[3] * sy + oy] for b in boxes]
    out = []
    for b in boxes:
        pts = [map_point(tx, u, v) for u, v in ((b[0], b[1]), (b[2], b[1]), (b[0], b[3]), (b[2], b[3]))]
        out.append([min(p[0] for p in pts), min(p[1] for p in pts),
                    max(p[0] for p in pts), max(p[1] for p in pts)])
    return out


def solve(a, b):
    """Gaussian elimination with partial pivoting; None when singular."""
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        if abs(m[p][c]) < 1e-12:
            return None
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c:
                f = m[r][c] / m[c][c]
                for k in range(c, n + 1):
                    m[r][k] -= f * m[c][k]
    return [m[i][n] / m[i][i] for i in range(n)]


def fit_homography(pairs):
    """Least-squares homography from ((u, v), (x, y)) point pairs."""
    ata = [[0.0] * 8 for _ in range(8)]
    atb = [0.0] * 8
    for (u, v), (x, y) in pairs:
        for row, rhs in (([u, v, 1, 0, 0, 0, -u * x, -v * x], x), ([0, 0, 0, u, v, 1, -u * y, -v * y], y)):
            for i in range(8):
                atb[i] += row[i] * rhs
                for j in range(8):
                    ata[i][j] += row[i] * row[j]
    return solve(ata, atb)


def fit_axis(pairs):
    """Least-squares v = s * u + o over (u, v) pairs."""
    n = len(pairs)
    mu = sum(u for u, _ in pairs) / n
    mv = sum(v for _, v in pairs) / n
    var = sum((u - mu) ** 2 for u, _ in pairs)
    if var <= 0:
        return None
    s = sum((u - mu) * (v - mv) for u, v in pairs) / var
    return s, mv - s * mu


def fit_card_transform(card_boxes, found):
    """Scale and offset per axis mapping flat-card boxes onto found lines."""
    # Found lines carry margins of about 10/5 pixels left/right, 3 top/bottom.
    inner = [[f[0] + 10, f[1] + 3, f[2] - 5, f[3] - 3] for f in found]
    best, best_key = None, None
    for t in card_boxes:
        tw, th = t[2] - t[0], t[3] - t[1]
        if tw < 20 or th < 5:
            continue
        for f in inner:
            fw, fh = f[2] - f[0], f[3] - f[1]
            if fw <= 0 or fh <= 0:
                continue
            sx, sy = fw / tw, fh / th
            if not (0.3 < sx < 4 and 0.3 < sy < 4 and 0.75 < sx / sy < 1.33):
                continue
            tx = (sx, f[0] - t[0] * sx, sy, f[1] - t[1] * sy)
            mapped = map_boxes(card_boxes, tx)
            key = (count_good(mapped, found), sum(max(iou(m, g) for g in found) for m in mapped))
            if best_key is None or key > best_key:
                best, best_key = tx, key
    if best is None:
        return None
    # Refine on the lines that matched.
    mapped = map_boxes(card_boxes, best)
    xs, ys = [], []
    for t, m in zip(card_boxes, mapped):
        g = max(inner, key=lambda f: iou(m, f))
        if iou(m, g) >= 0.5:
            xs += [(t[0], g[0]), (t[2], g[2])]
            ys += [(t[1], g[1]), (t[3], g[3])]
    if len(xs) >= 4:
        fx, fy = fit_axis(xs), fit_axis(ys)
        if fx and fy:
            refined = (fx[0], fx[1], fy[0], fy[1])
            if count_good(map_boxes(card_boxes, refined), found) >= best_key[0]:
                best = refined
    # A tilted camera card is a trapezoid: refine with a homography fitted to
    # the corners of roughly matching lines.
    for _ in range(2):
        mapped = map_boxes(card_boxes, best)
        pairs = []
        for t, m in zip(card_boxes, mapped):
            g = max(inner, key=lambda f: iou(m, f))
            if iou(m, g) >= 0.3:
                pairs += [((t[0], t[1]), (g[0], g[1])), ((t[2], t[1]), (g[2], g[1])),
                          ((t[0], t[3]), (g[0], g[3])), ((t[2], t[3]), (g[2], g[3]))]
        if len(pairs) < 16:
            break
        h = fit_homography(pairs)
        if h is None:
            break
        if count_good(map_boxes(card_boxes, h), found) >= count_good(map_boxes(card_boxes, best), found):
            best = h
    return best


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
    ap.add_argument("--through-chain", action="store_true")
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
        cmd = [args.cli, "layout", "--json", "--source", str(SOURCE_BY_STYLE.get(style, 0))]
        if not args.through_chain:
            cmd += ["--keep-geometry", "--scale-sides", "%d,%d" % (sides[0], sides[1])]
        cmd += [os.path.join(args.cards, card["image"]), out_png]
        run = subprocess.run(cmd, capture_output=True, text=True)
        if run.returncode != 0:
            print("failed:", card["id"], run.stderr.strip(), file=sys.stderr)
            continue
        result = json.loads(run.stdout)
        found = [l["rect"] for l in result["lines"]]
        truth_boxes = [l["box"] for l in card["lines"]]
        if args.through_chain:
            tx = fit_card_transform([l["card_box"] for l in card["lines"]], found)
            truth_boxes = map_boxes([l["card_box"] for l in card["lines"]], tx) if tx else []
            bbox = [0, 0, result["width"], result["height"]]
            if not truth_boxes:
                print("no fit:", card["id"], file=sys.stderr)
                continue
        verdicts = classify(truth_boxes, found)
        sp_in, sp_out = spurious(truth_boxes, found, bbox)
        names = ["all", "style:" + ("scan" if style == "scan" else "camera+guide")]
        if style != "scan" and not args.through_chain:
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
