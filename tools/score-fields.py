#!/usr/bin/env python3
"""Field accuracy of `karvex recognize` on sample card folders.

    tools/score-fields.py [--cli build/bin/karvex] [--data build/data]
                          [--jobs 2] [--keep DIR] [--json] [--live] FOLDER...

For every FOLDER (holding truth.jsonl, the card images and, in the parent
folder or itself, score.py), runs

    karvex recognize --json --source auto --template auto IMAGE...

over all its cards (split over --jobs processes), turns the JSON lines into
the prediction format of score.py ({"id", "fields": {key: [texts]}, "seconds"})
and prints score.py's report for the folder: per-field precision, recall,
F1 and character error rate, split by language and style. --keep writes the
raw JSON lines and the predictions there.

--live reads the guide-style cards on the live camera road instead, each
with its own guide frame from the truth (`capture.guide`):

    karvex recognize --json --roi L,T,R,B --template auto IMAGE
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

FIELDS = ["name", "title", "mobile", "company", "address",
          "phone", "fax", "email", "website", "postcode"]


def find_score_script(folder):
    for candidate in (os.path.join(folder, "score.py"),
                      os.path.join(folder, "..", "score.py")):
        if os.path.exists(candidate):
            return os.path.abspath(candidate)
    sys.exit("score-fields: no score.py in or above %s" % folder)


def run_recognize(cli, data, images, jobs):
    chunks = [images[i::jobs] for i in range(jobs)]
    procs = []
    for chunk in chunks:
        if not chunk:
            continue
        cmd = [cli, "recognize", "--json", "--source", "auto", "--template", "auto"]
        if data:
            cmd += ["--data", data]
        procs.append(subprocess.Popen(cmd + chunk, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True))
    lines = []
    for p in procs:
        out, err = p.communicate()
        if err.strip():
            sys.stderr.write(err)
        lines += [l for l in out.splitlines() if l.startswith("{")]
    return lines


def run_live(cli, data, folder, cards):
    """Guide-style cards through the live road, one run per guide frame."""
    lines = []
    for c in cards:
        roi = ",".join(str(v) for v in c["capture"]["guide"])
        cmd = [cli, "recognize", "--json", "--roi", roi, "--template", "auto"]
        if data:
            cmd += ["--data", data]
        p = subprocess.run(cmd + [os.path.join(folder, c["image"])], capture_output=True,
                           text=True)
        if p.stderr.strip():
            sys.stderr.write(p.stderr)
        lines += [l for l in p.stdout.splitlines() if l.startswith("{")]
    return lines


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("folders", nargs="+")
    ap.add_argument("--cli", default="build/bin/karvex")
    ap.add_argument("--data", default="build/data")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--keep")
    ap.add_argument("--json", action="store_true", help="pass --json to score.py")
    ap.add_argument("--live", action="store_true",
                    help="read guide-style cards on the live road (--roi from the truth)")
    args = ap.parse_args()

    for folder in args.folders:
        truth_path = os.path.join(folder, "truth.jsonl")
        cards = [json.loads(l) for l in open(truth_path, encoding="utf-8") if l.strip()]
        live = [c for c in cards if args.live and c["style"] == "guide"]
        images = [os.path.join(folder, c["image"]) for c in cards if c not in live]
        by_image = {os.path.abspath(os.path.join(folder, c["image"])): c["id"] for c in cards}
        raw = run_recognize(args.cli, args.data, images, max(1, args.jobs))
        raw += run_live(args.cli, args.data, folder, live)
        predictions = []
        for line in raw:
            d = json.loads(line)
            card_id = by_image.get(os.path.abspath(d["image"]))
            if card_id is None:
                continue
            fields = {k: [v["text"] for v in d["fields"].get(k, []) if v["text"]] for k in FIELDS}
            predictions.append({"id": card_id, "fields": fields, "seconds": d["seconds"],
                                "status": d["status"]})
        keep = args.keep or tempfile.mkdtemp(prefix="karvex-score-")
        os.makedirs(keep, exist_ok=True)
        name = os.path.basename(os.path.normpath(folder)) or "cards"
        raw_path = os.path.join(keep, name + ".recognize.jsonl")
        pred_path = os.path.join(keep, name + ".predictions.jsonl")
        with open(raw_path, "w", encoding="utf-8") as f:
            f.write("\n".join(raw) + "\n")
        with open(pred_path, "w", encoding="utf-8") as f:
            for p in predictions:
                f.write(json.dumps(p, ensure_ascii=False) + "\n")
        failed = sum(1 for p in predictions if p["status"] != 0)
        print("== %s: %d cards, %d read, %d failed" % (folder, len(cards), len(predictions), failed))
        cmd = [sys.executable, find_score_script(folder), truth_path, pred_path]
        if args.json:
            cmd.append("--json")
        sys.stdout.flush()
        subprocess.run(cmd, check=False)


if __name__ == "__main__":
    main()
