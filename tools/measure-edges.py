#!/usr/bin/env python3
"""Side-line detection on the guide-style sample cards.

    measure-edges.py KARVEX CARDS_DIR [CARDS_DIR ...] [--turns 0,1,2,3] [--json] [--verbose]
    measure-edges.py KARVEX CARDS_DIR [CARDS_DIR ...] --clarity [--verbose]

Runs `KARVEX detect-edges --json --roi <capture.guide>` on every card with
style "guide" in each folder's truth.jsonl and compares the corners with the
true ones (`corners`: clockwise from the card's own top-left; detect-edges
answers TL, TR, BL, BR). Prints, per folder and overall: the share of frames
found, the corner error in pixels (mean and worst) and the worst error as a
share of the frame diagonal, the share of frames found with every corner
within 1.5 % of the diagonal, the share judged clear, and the median time. --turns also hands every frame
turned by each number of quarter turns clockwise (detect-edges --turn), the
truth turned with it: the corners must still come in the card's own order.

--clarity judges every guide frame as it is and blurred (Gaussian sigma 2
and 3, a sideways shake of 9 and 15 pixels: detect-edges --blur,
--motion-blur), as
a host does each frame (find the card, then ask whether it is sharp), and
prints the share judged right: the frame as it is clear, a blurred one not.
"""
import json
import math
import os
import statistics
import subprocess
import sys

LIMIT = 0.015  # share of the frame diagonal


def cards(folder):
    with open(os.path.join(folder, "truth.jsonl"), encoding="utf-8") as f:
        for line in f:
            card = json.loads(line)
            if card.get("style") == "guide":
                yield card


def turn_point(turn, width, height, x, y):
    """(x, y) of a width x height frame after `turn` quarter turns clockwise."""
    for _ in range(turn):
        x, y = height - 1 - y, x
        width, height = height, width
    return x, y


def detect(karvex, image, guide, turn, extra=()):
    roi = ",".join(str(int(v)) for v in guide)
    out = subprocess.run([karvex, "detect-edges", "--json", "--roi", roi, "--turn", str(turn),
                          *extra, image], capture_output=True, text=True, check=False)
    lines = [l for l in out.stdout.splitlines() if l.startswith("{")]
    if not lines:
        return {"found": False, "corners": [0] * 8, "clear": False,
                "reason": "no output: " + out.stderr.strip(), "seconds": 0.0}
    return json.loads(lines[0])


def measure(karvex, folder, turn, verbose):
    rows = []
    for card in cards(folder):
        image = os.path.join(folder, card["image"])
        result = detect(karvex, image, card["capture"]["guide"], turn)
        tl, tr, br, bl = card["corners"]
        truth = [turn_point(turn, card["width"], card["height"], p[0], p[1])
                 for p in (tl, tr, bl, br)]  # detect-edges order
        diagonal = math.hypot(card["width"], card["height"])
        row = {"id": card["id"], "found": result["found"], "clear": result["clear"],
               "seconds": result["seconds"], "reason": result["reason"], "errors": None}
        if result["found"]:
            c = result["corners"]
            row["errors"] = [math.hypot(c[2 * i] - truth[i][0], c[2 * i + 1] - truth[i][1])
                             for i in range(4)]
            row["worst_share"] = max(row["errors"]) / diagonal
        rows.append(row)
        if verbose:
            if row["errors"]:
                print(f"  {row['id']} turn {turn}: found, corner errors "
                      f"{' '.join(f'{e:.1f}' for e in row['errors'])} px "
                      f"(worst {100 * row['worst_share']:.2f} % of diagonal), "
                      f"{'clear' if row['clear'] else 'not clear'}, {row['seconds']:.3f} s")
            else:
                print(f"  {row['id']} turn {turn}: not found ({row['reason']}), {row['seconds']:.3f} s")
    return rows


def summary(name, rows):
    n = len(rows)
    found = [r for r in rows if r["found"]]
    errors = [e for r in found for e in r["errors"]]
    within = [r for r in found if r["worst_share"] <= LIMIT]
    s = {"set": name, "frames": n, "found": len(found),
         "found_share": len(found) / n if n else 0.0,
         "within_1_5_percent": len(within),
         "within_share": len(within) / n if n else 0.0,
         "mean_corner_error_px": statistics.mean(errors) if errors else None,
         "worst_corner_error_px": max(errors) if errors else None,
         "worst_share_of_diagonal": max(r["worst_share"] for r in found) if found else None,
         "clear": sum(1 for r in rows if r["clear"]),
         "median_seconds": statistics.median(r["seconds"] for r in rows) if rows else None}
    return s


BLURS = [("as captured", ()), ("Gaussian sigma 2", ("--blur", "2")),
         ("Gaussian sigma 3", ("--blur", "3")), ("motion 9 px", ("--motion-blur", "9")),
         ("motion 15 px", ("--motion-blur", "15"))]


def clarity(karvex, folders, verbose):
    frames = [(os.path.join(folder, card["image"]), card["capture"]["guide"], card["id"])
              for folder in folders for card in cards(folder)]
    print(f"{'frames':<18} {'judged right':>14} {'card found':>12}")
    for name, extra in BLURS:
        right = found = 0
        for image, guide, ident in frames:
            result = detect(karvex, image, guide, 0, extra)
            want_clear = not extra
            right += result["clear"] == want_clear
            found += result["found"]
            if verbose and result["clear"] != want_clear:
                print(f"  {name}: {ident} judged {'clear' if result['clear'] else 'not clear'}"
                      f"{'' if result['found'] else ' (card not found)'}")
        n = len(frames)
        print(f"{name:<18} {right:>4}/{n} {100 * right / n:5.1f} % {found:>5}/{n}")


def main(argv):
    argv = list(argv)
    turns = [0]
    if "--turns" in argv:
        i = argv.index("--turns")
        turns = [int(t) for t in argv[i + 1].split(",")]
        del argv[i:i + 2]
    args = [a for a in argv[1:] if not a.startswith("--")]
    as_json = "--json" in argv
    verbose = "--verbose" in argv
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    karvex, folders = args[0], args[1:]
    if "--clarity" in argv:
        clarity(karvex, folders, verbose)
        return 0
    all_rows, summaries = [], []
    for turn in turns:
        turn_rows = []
        for folder in folders:
            if verbose:
                print(f"{folder} turn {turn}")
            rows = measure(karvex, folder, turn, verbose)
            turn_rows += rows
            summaries.append(summary(f"{folder} turn {turn}" if turns != [0] else folder, rows))
        if len(folders) > 1:
            summaries.append(summary(f"all turn {turn}" if turns != [0] else "all", turn_rows))
        all_rows += turn_rows
    if len(turns) > 1:
        summaries.append(summary("all turns", all_rows))
    if as_json:
        print(json.dumps(summaries))
        return 0
    for s in summaries:
        if s["found"]:
            print(f"{s['set']}: found {s['found']}/{s['frames']} ({100 * s['found_share']:.1f} %), "
                  f"all corners within 1.5 % of the diagonal {s['within_1_5_percent']}/{s['frames']}, "
                  f"corner error mean {s['mean_corner_error_px']:.1f} px, worst "
                  f"{s['worst_corner_error_px']:.1f} px ({100 * s['worst_share_of_diagonal']:.2f} % "
                  f"of diagonal), clear {s['clear']}/{s['frames']}, median {s['median_seconds']:.3f} s")
        else:
            print(f"{s['set']}: found 0/{s['frames']}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
