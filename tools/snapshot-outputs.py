#!/usr/bin/env python3
"""Snapshot of what the inspection commands print for sample card folders.

    tools/snapshot-outputs.py OUT_DIR [--cli build/bin/karvex] [--jobs 2] FOLDER...
    tools/snapshot-outputs.py --compare OLD_DIR NEW_DIR

For every card of every FOLDER it runs

    karvex recognize --json --source auto --template auto
    karvex recognize --json --source 10 --template 3
    karvex ocr --json
    karvex layout --json
    karvex preprocess  (the written image's SHA-256)

and writes one file per command and card into OUT_DIR, with timings taken
out, so that a change meant to keep behaviour can be checked byte for byte:
--compare lists every file that differs and exits 1 when any does.
"""
import argparse
import concurrent.futures
import hashlib
import os
import re
import subprocess
import sys
import tempfile

COMMANDS = {
    "recognize-auto": ["recognize", "--json", "--source", "auto", "--template", "auto"],
    "recognize-camera-en": ["recognize", "--json", "--source", "10", "--template", "3"],
    "ocr": ["ocr", "--json"],
    "layout": ["layout", "--json"],
}

TIMING = [re.compile(r'"seconds":[0-9.eE+-]+'), re.compile(r"\([0-9.]+ ms\)")]


def strip_timing(text):
    for pattern in TIMING:
        text = pattern.sub("", text)
    return text


def cards_of(folder):
    names = sorted(n for n in os.listdir(folder)
                   if n.lower().endswith((".jpg", ".jpeg", ".png")))
    return [os.path.join(folder, n) for n in names]


def snapshot_card(cli, image, out_dir, extra=()):
    card = os.path.splitext(os.path.basename(image))[0]
    for name, args in COMMANDS.items():
        run = subprocess.run([cli] + args + list(extra) + [image], capture_output=True, text=True)
        with open(os.path.join(out_dir, "%s.%s.txt" % (card, name)), "w") as f:
            f.write("rc=%d\n%s" % (run.returncode, strip_timing(run.stdout)))
    with tempfile.TemporaryDirectory() as tmp:
        written = os.path.join(tmp, "card.png")
        run = subprocess.run([cli, "preprocess"] + list(extra) + [image, written], capture_output=True,
                             text=True)
        digest = ""
        if os.path.exists(written):
            with open(written, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
        report = strip_timing(run.stdout).replace(written, "OUT")
        with open(os.path.join(out_dir, "%s.preprocess.txt" % card), "w") as f:
            f.write("rc=%d\n%s\n%s\n" % (run.returncode, report, digest))


def compare(old_dir, new_dir):
    names = sorted(set(os.listdir(old_dir)) | set(os.listdir(new_dir)))
    differing = []
    for name in names:
        a, b = os.path.join(old_dir, name), os.path.join(new_dir, name)
        if not (os.path.exists(a) and os.path.exists(b)):
            differing.append(name + " (only in one)")
            continue
        with open(a, "rb") as fa, open(b, "rb") as fb:
            if fa.read() != fb.read():
                differing.append(name)
    for name in differing:
        print(name)
    print("%d of %d files differ" % (len(differing), len(names)))
    return 1 if differing else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", nargs="?")
    parser.add_argument("folders", nargs="*")
    parser.add_argument("--cli", default="build/bin/karvex")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--cli-option", action="append", default=[],
                        help="an option given to every command (e.g. --glyphs-only); repeatable")
    parser.add_argument("--compare", nargs=2, metavar=("OLD", "NEW"))
    args = parser.parse_args()
    if args.compare:
        return compare(*args.compare)
    if not args.out or not args.folders:
        parser.error("OUT_DIR and at least one FOLDER are needed")
    os.makedirs(args.out, exist_ok=True)
    cli = os.path.abspath(args.cli)
    images = [image for folder in args.folders for image in cards_of(folder)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        list(pool.map(lambda image: snapshot_card(cli, image, args.out, args.cli_option), images))
    print("%d cards, %d files in %s" % (len(images), len(os.listdir(args.out)), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
