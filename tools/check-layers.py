#!/usr/bin/env python3
"""Fails when a source file includes a header from a layer above its own.

    check-layers.py [ROOT]

The layers, bottom to top (folders on one rank may not include each other,
except the top rank, whose programs share test and measuring helpers):

    -  include/ (the public header): any layer may include it
    0  platform/, kernel/
    1  image/
    2  layout/
    3  recog/
    4  fields/, sideline/
    5  api/
    6  tools/, bench/, tests/

A quoted include is resolved against the including file's folder first, then
against the root, as the compiler does with the project's include paths.
"""
import os
import re
import sys

RANKS = {
    "include": -1, "platform": 0, "kernel": 0,
    "image": 1,
    "layout": 2,
    "recog": 3,
    "fields": 4, "sideline": 4,
    "api": 5,
    "tools": 6, "bench": 6, "tests": 6,
}
TOP_RANK = 6
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(root, path):
    rel = os.path.relpath(path, root)
    top = rel.split(os.sep, 1)[0]
    return top if top in RANKS else None


def resolve(root, including_file, target):
    local = os.path.normpath(os.path.join(os.path.dirname(including_file), target))
    if os.path.exists(local):
        return local
    for base in (root, os.path.join(root, "include")):
        candidate = os.path.normpath(os.path.join(base, target))
        if os.path.exists(candidate):
            return candidate
    return None


def allowed(src_layer, dst_layer):
    if src_layer == dst_layer:
        return True
    rs, rd = RANKS[src_layer], RANKS[dst_layer]
    if rd < rs:
        return True
    return rd == rs == TOP_RANK


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    faults = []
    checked = 0
    for layer in RANKS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, layer)):
            dirnames[:] = [d for d in dirnames if d not in ("corpus", "golden")]
            for name in filenames:
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                checked += 1
                with open(path, encoding="utf-8", errors="replace") as f:
                    for lineno, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = resolve(root, path, m.group(1))
                        if target is None:
                            continue  # a system or generated header
                        dst = layer_of(root, target)
                        if dst is None or allowed(layer, dst):
                            continue
                        faults.append("%s:%d: %s/ (layer %d) includes %s/ (layer %d): %s" % (
                            os.path.relpath(path, root), lineno, layer, RANKS[layer], dst,
                            RANKS[dst], m.group(1)))
    for fault in faults:
        print(fault)
    print("check-layers: %d files, %d upward includes" % (checked, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
