#!/usr/bin/python3
"""Writes the lines the library's tests read with the trained model.

    /usr/bin/python3 tools/linereader/make-test-lines.py tests/linereader/lines

Forty Latin lines in the held-out fonts, mildly degraded, with texts from a
seed that training never uses, as LINE.png files and expected.tsv (file, tab,
the text the reader should give: typographic marks already folded).
"""
import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import alphabet  # noqa: E402
import render  # noqa: E402
import texts  # noqa: E402

SEED = 90417
LINES = 40
SEVERITY = 0.15


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    maker = texts.LineMaker(SEED)
    renderer = render.Renderer(held_out=True)
    rng = np.random.default_rng(SEED)
    rows = ["# file\texpected text (make-test-lines.py, seed %d)" % SEED]
    for i in range(LINES):
        text = maker.line()
        gray, label = renderer.sample(text, rng, severity=SEVERITY)
        name = "line%02d.png" % i
        Image.fromarray(gray).save(os.path.join(out, name), optimize=True)
        rows.append("%s\t%s" % (name, alphabet.text_of(label)))
    with open(os.path.join(out, "expected.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(rows) + "\n")
    print("%d lines in %s" % (LINES, out))


if __name__ == "__main__":
    main()
