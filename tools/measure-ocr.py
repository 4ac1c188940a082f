#!/usr/bin/python3
"""Character accuracy of `karvex ocr` on the sample cards.

For every printed line of the truth, the recognised characters whose box
centre lies inside the line's box (the flat-card box scaled to the processed
card) are read left to right and compared with the line's text:
accuracy = 1 - edit distance / length, summed over lines, for Chinese lines
(ideographs and marks), mixed lines (ideographs with Latin letters or digits)
and Latin lines. Texts are compared after NFKC and without spaces.

With --match text the position is ignored: each truth line is compared with
the closest stretch of text in any recognised line (free skips before and
after it in that line). That measures reading alone, independent of how the
chain crops and straightens the card (the guide chain does not crop at all),
and is a little optimistic where a wrong line happens to resemble the truth.

usage: measure-ocr.py KARVEX_BINARY CARDS_DIR [--data DIR] [--errors N] [--style S]
                      [--source N] [--match box|text] [--worst N] [--json]
(--style scan|camera|guide: only those cards; --source N: read every card as
capture source N instead of the one of its style; --worst N: list the N
lines that lose the most characters, with what was read)
"""
import json
import os
import subprocess
import sys
import unicodedata
from collections import Counter, defaultdict

SOURCE_OF_STYLE = {"scan": 0, "camera": 10, "guide": 11}


def norm(text):
    return "".join(unicodedata.normalize("NFKC", text).split())


def is_chinese(text):
    return any("\u4e00" <= c <= "\u9fa5" for c in text)


def script_of(text):
    """chinese: ideographs and marks only; mixed: ideographs with Latin
    letters or digits; latin: no ideograph."""
    if not is_chinese(text):
        return "latin"
    return "mixed" if any(c.isascii() and c.isalnum() for c in text) else "chinese"


def align(truth, got):
    """Edit distance and the edit operations (truth char, recognised char)."""
    n, m = len(truth), len(got)
    d = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n + 1):
        d[i][0] = i
    for j in range(m + 1):
        d[0][j] = j
    for i in range(1, n + 1):
        for j in range(1, m + 1):
            d[i][j] = min(d[i - 1][j] + 1, d[i][j - 1] + 1,
                          d[i - 1][j - 1] + (truth[i - 1] != got[j - 1]))
    ops, i, j = [], n, m
    while i > 0 or j > 0:
        if i > 0 and j > 0 and d[i][j] == d[i - 1][j - 1] + (truth[i - 1] != got[j - 1]):
            if truth[i - 1] != got[j - 1]:
                ops.append((truth[i - 1], got[j - 1]))
            i, j = i - 1, j - 1
        elif i > 0 and d[i][j] == d[i - 1][j] + 1:
            ops.append((truth[i - 1], ""))
            i -= 1
        else:
            ops.append(("", got[j - 1]))
            j -= 1
    return d[n][m], ops


def closest_stretch(want, texts):
    """The substring of one of `texts` nearest to `want` by edit distance."""
    best, best_d = "", len(want) + 1
    n = len(want)
    for text in texts:
        m = len(text)
        prev = [0] * (m + 1)          # a stretch may start anywhere: free prefix
        start = list(range(m + 1))
        for i in range(1, n + 1):
            cur, cur_start = [i] + [0] * m, [0] + [0] * m
            for j in range(1, m + 1):
                options = ((prev[j - 1] + (want[i - 1] != text[j - 1]), start[j - 1]),
                           (prev[j] + 1, start[j]), (cur[j - 1] + 1, cur_start[j - 1]))
                cur[j], cur_start[j] = min(options)
            prev, start = cur, cur_start
        end = min(range(m + 1), key=lambda j: prev[j])
        if prev[end] < best_d:
            best, best_d = text[start[end]:end], prev[end]
    return best


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        print(__doc__)
        return 2
    binary, cards = args[0], args[1]
    extra = []
    if "--data" in args:
        extra = ["--data", args[args.index("--data") + 1]]
    top = int(args[args.index("--errors") + 1]) if "--errors" in args else 20
    totals = defaultdict(lambda: [0, 0])  # key -> [edits, length]
    errors = Counter()
    missed = Counter()
    worst_lines = []  # (edits, card id, truth, read)
    with open(os.path.join(cards, "truth.jsonl"), encoding="utf-8") as f:
        truth = [json.loads(line) for line in f if line.strip()]
    only = args[args.index("--style") + 1] if "--style" in args else None
    forced_source = args[args.index("--source") + 1] if "--source" in args else None
    for card in truth:
        if only and card["style"] != only:
            continue
        style = "scan" if card["style"] == "scan" else "camera"
        template = 3 if card["lang"] == "en" else 1
        cmd = [binary, "ocr", "--json", "--source",
               forced_source or str(SOURCE_OF_STYLE[card["style"]]),
               "--template", str(template)] + extra + [os.path.join(cards, card["image"])]
        try:
            out = json.loads(subprocess.run(cmd, capture_output=True, timeout=120).stdout)
        except (ValueError, subprocess.TimeoutExpired):
            out = {"width": 1, "height": 1, "lines": []}
        flat_w, flat_h = (1063, 638) if card["orientation"] == "landscape" else (638, 1063)
        sx, sy = out["width"] / flat_w, out["height"] / flat_h
        chars = [c for line in out["lines"] for c in line["chars"] if c["text"]]
        by_text = "--match" in args and args[args.index("--match") + 1] == "text"
        line_texts = [norm(line["text"]) for line in out["lines"]]
        # Preprocessing crops and straightens the card a little differently
        # from the flat truth card: shift the truth by the median offset
        # between each truth line and the nearest recognised line.
        shifts = []
        for tl in card["lines"]:
            l, t, r, b = tl["card_box"]
            cx, cy = (l + r) / 2 * sx, (t + b) / 2 * sy
            best = None
            for line in out["lines"]:
                L, T, R, B = line["rect"]
                if L - 40 <= l * sx and r * sx <= R + 40:
                    d = ((L + R) / 2 - cx, (T + B) / 2 - cy)
                    if abs(d[1]) < 40 and (best is None or abs(d[1]) < abs(best[1])):
                        best = (0, d[1])
                        best = (l * sx - L if abs(l * sx - L) < 40 else 0, d[1])
            if best:
                shifts.append(best)
        dx = sorted(s[0] for s in shifts)[len(shifts) // 2] if shifts else 0
        dy = sorted(s[1] for s in shifts)[len(shifts) // 2] if shifts else 0
        for tl in card["lines"]:
            want = norm(tl["text"])
            if not want:
                continue
            l, t, r, b = tl["card_box"]
            pad = max(4, 0.25 * (b - t) * sy)
            l, r = l * sx - dx - pad, r * sx - dx + pad
            t, b = t * sy + dy - pad, b * sy + dy + pad
            inside = [c for c in chars
                      if l <= (c["box"][0] + c["box"][2]) / 2 <= r
                      and t <= (c["box"][1] + c["box"][3]) / 2 <= b]
            inside.sort(key=lambda c: c["box"][0])
            got = norm("".join(c["text"] for c in inside))
            if by_text:
                got = closest_stretch(want, line_texts)
            edits, ops = align(want, got)
            worst_lines.append((min(edits, len(want)), card["id"], want, got))
            script = script_of(want)
            for key in (script, style + "/" + script, "all"):
                totals[key][0] += min(edits, len(want))
                totals[key][1] += len(want)
            if not got:
                missed[style] += 1
                errors[("<line>", "", "layout")] += 1
                continue
            for a, g in ops:
                cause = "classification" if a and g else "segmentation"
                errors[(a, g, cause)] += 1
    report = {k: round(1 - e / max(n, 1), 4) for k, (e, n) in sorted(totals.items())}
    lengths = {k: n for k, (e, n) in sorted(totals.items())}
    top_errors = [{"truth": a, "got": g, "cause": c, "count": n}
                  for (a, g, c), n in errors.most_common(top)]
    if "--json" in args:
        print(json.dumps({"accuracy": report, "chars": lengths, "missed_lines": missed,
                          "errors": top_errors}, ensure_ascii=False))
        return 0
    for k in report:
        print(f"{k:20s} accuracy {report[k]:.4f}  ({lengths[k]} chars)")
    if "--worst" in args:
        count = int(args[args.index("--worst") + 1])
        for edits, card_id, want, got in sorted(worst_lines, key=lambda w: -w[0])[:count]:
            print(f"  {edits:3d}  {card_id}  {want}  ->  {got}")
    print("lines with nothing recognised:", dict(missed))
    print(f"{top} most frequent errors (truth -> recognised, cause):")
    for e in top_errors:
        print(f"  {e['truth'] or '∅'!s:8s} -> {e['got'] or '∅'!s:8s} {e['cause']:15s} {e['count']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
