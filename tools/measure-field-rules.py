#!/usr/bin/env python3
"""The field rules alone, fed the true printed lines of sample cards.

    tools/measure-field-rules.py [--tool build/bin/measure_field_rules]
                                 [--data build/data] [--keep DIR] FOLDER...

Every printed line of a card's truth (its text and its box on the flat
300-dpi card) goes through line assignment and the field stage as if the
readers had read it without a fault; score.py then scores the fields as
tools/score-fields.py scores `karvex recognize`. The template is chosen as
`--template auto` chooses it from a reading: English when Latin letters
outnumber ideographs three to one and there are fewer than twelve
ideographs, Chinese otherwise. Comparing the two scripts' figures tells
reading errors from rule errors.
"""
import argparse
import importlib.util
import json
import os
import subprocess
import sys
import tempfile

# The field keys and the score.py lookup are score-fields.py's.
_spec = importlib.util.spec_from_file_location(
    "score_fields", os.path.join(os.path.dirname(os.path.abspath(__file__)), "score-fields.py"))
_score_fields = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_score_fields)
FIELDS = _score_fields.FIELDS
find_score_script = _score_fields.find_score_script
CHINESE_TEMPLATE, ENGLISH_TEMPLATE, FEW_IDEOGRAPHS = 1, 3, 12


def is_ideograph(ch):
    return 0x4E00 <= ord(ch) <= 0x9FFF or 0x3400 <= ord(ch) <= 0x4DBF


def template_for(card):
    text = "".join(l["text"] for l in card["lines"])
    ideographs = sum(1 for ch in text if is_ideograph(ch))
    letters = sum(1 for ch in text if ch.isascii() and ch.isalpha())
    english = letters > 3 * ideographs and ideographs < FEW_IDEOGRAPHS
    return ENGLISH_TEMPLATE if english else CHINESE_TEMPLATE


def card_input(card):
    rows = ["card %s %d" % (card["id"], template_for(card))]
    for line in card["lines"]:
        text = " ".join(line["text"].split())
        if not text:
            continue
        l, t, r, b = (int(round(v)) for v in line["card_box"])
        rows.append("line %d %d %d %d %s" % (l, t, r, b, text))
    rows.append("end")
    return "\n".join(rows) + "\n"


def parse_output(out):
    predictions, current = [], None
    for row in out.splitlines():
        kind, _, rest = row.partition(" ")
        if kind == "card":
            current = {"id": rest, "fields": {k: [] for k in FIELDS}, "seconds": 0}
        elif kind == "field" and current is not None:
            index, _, text = rest.partition(" ")
            if int(index) < len(FIELDS) and text:
                current["fields"][FIELDS[int(index)]].append(text)
        elif kind == "end" and current is not None:
            predictions.append(current)
            current = None
    return predictions


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("folders", nargs="+")
    ap.add_argument("--tool", default="build/bin/measure_field_rules")
    ap.add_argument("--data", default="build/data")
    ap.add_argument("--keep")
    args = ap.parse_args()

    for folder in args.folders:
        truth_path = os.path.join(folder, "truth.jsonl")
        cards = [json.loads(l) for l in open(truth_path, encoding="utf-8") if l.strip()]
        feed = "".join(card_input(c) for c in cards)
        run = subprocess.run([args.tool, os.path.abspath(args.data)], input=feed,
                             capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit("measure-field-rules: %s failed: %s" % (args.tool, run.stderr))
        sys.stderr.write(run.stderr)
        predictions = parse_output(run.stdout)
        keep = args.keep or tempfile.mkdtemp(prefix="karvex-rules-")
        os.makedirs(keep, exist_ok=True)
        name = os.path.basename(os.path.normpath(folder)) or "cards"
        pred_path = os.path.join(keep, name + ".predictions.jsonl")
        with open(pred_path, "w", encoding="utf-8") as f:
            for p in predictions:
                f.write(json.dumps(p, ensure_ascii=False) + "\n")
        print("== %s: %d cards, rules fed the true lines" % (folder, len(cards)))
        sys.stdout.flush()
        subprocess.run([sys.executable, find_score_script(folder), truth_path, pred_path],
                       check=False)


if __name__ == "__main__":
    main()
