#!/usr/bin/env python3
"""Fails when a source file includes a header from a layer above its own.

    check-layers.py [ROOT]
    check-layers.py --self-test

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

fields/ is built in rooms, one sub-folder per stage of field analysis, with
ranks of their own: a file may include from its own room and from rooms of
a lower rank, never from a room above it or beside it (two rooms of one rank
do not include each other). Every source file of fields/ lives in a room.

    0  fields/base/        field records, a line's characters and columns,
                           keyword patterns and tables, shared character
                           routines, text alignment
    1  fields/repair/      repairs the number, e-mail and website analysers
                           share, pictogram measures, telephone splitting
    1  fields/address/     the dictionary of divisions and the correction of
                           postal addresses by it
    2  fields/analysers/   one analyser per field type (CFieldBase,
                           CreateField): keywords, set-up and clean-up
    3  fields/assignment/  which line is which field: scoring, cutting, the
                           neighbourhood rules, the name finder
    4  fields/stage/       the field stage: candidates read again, cleaned by
                           their analysers and reported

A quoted include is resolved against the including file's folder first, then
against the root, as the compiler does with the project's include paths.
"""
import os
import re
import sys
import tempfile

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
# Layers built in rooms: room (sub-folder) -> rank within the layer.
ROOMS = {
    "fields": {
        "base": 0,
        "repair": 1, "address": 1,
        "analysers": 2,
        "assignment": 3,
        "stage": 4,
    },
}
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def place_of(root, path):
    """(layer, room) of a file; room is None outside a layer with rooms, or
    "" for a file lying directly in such a layer."""
    parts = os.path.relpath(path, root).split(os.sep)
    layer = parts[0] if parts[0] in RANKS else None
    if layer not in ROOMS:
        return layer, None
    return layer, parts[1] if len(parts) > 2 else ""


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


def room_allowed(layer, src_room, dst_room):
    if src_room == dst_room:
        return True
    rooms = ROOMS[layer]
    return rooms[dst_room] < rooms[src_room]


def describe(layer, room):
    if room is None:
        return "%s/ (layer %d)" % (layer, RANKS[layer])
    return "%s/%s/ (room %d)" % (layer, room, ROOMS[layer][room])


def check(root):
    """Returns (number of files checked, list of faults)."""
    faults = []
    checked = 0
    for layer in RANKS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, layer)):
            dirnames[:] = sorted(d for d in dirnames if d not in ("corpus", "golden"))
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                checked += 1
                _, room = place_of(root, path)
                if room is not None and room not in ROOMS[layer]:
                    faults.append("%s: %s/ keeps its sources in the rooms %s" % (
                        rel, layer, ", ".join(sorted(ROOMS[layer]))))
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for lineno, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = resolve(root, path, m.group(1))
                        if target is None:
                            continue  # a system or generated header
                        dst, dst_room = place_of(root, target)
                        if dst is None:
                            continue
                        if dst != layer:
                            if allowed(layer, dst):
                                continue
                            faults.append("%s:%d: %s/ (layer %d) includes %s/ (layer %d): %s" % (
                                rel, lineno, layer, RANKS[layer], dst, RANKS[dst], m.group(1)))
                            continue
                        if room is None or dst_room not in ROOMS[layer]:
                            continue  # no rooms, or the target is reported itself
                        if not room_allowed(layer, room, dst_room):
                            faults.append("%s:%d: %s includes %s: %s" % (
                                rel, lineno, describe(layer, room), describe(layer, dst_room),
                                m.group(1)))
    return checked, faults


def self_test():
    """Checks the rules on small trees: (files with their includes, faults expected)."""
    cases = [
        ({"recog/A.h": "", "layout/B.cpp": '#include "recog/A.h"'}, 1),   # layer upward
        ({"layout/A.h": "", "recog/B.cpp": '#include "layout/A.h"'}, 0),   # layer downward
        ({"fields/sideline.h": ""}, 1),                                    # outside the rooms
        ({"fields/base/A.h": "", "fields/analysers/B.h": '#include "fields/base/A.h"'}, 0),
        ({"fields/analysers/A.h": "", "fields/base/B.h": '#include "fields/analysers/A.h"'}, 1),
        ({"fields/address/A.h": "", "fields/repair/B.h": '#include "fields/address/A.h"'}, 1),
        ({"fields/repair/A.h": "", "fields/repair/B.cpp": '#include "A.h"'}, 0),  # own room
        ({"fields/stage/A.h": "", "api/B.cpp": '#include "fields/stage/A.h"'}, 0),
        ({"fields/stage/A.h": "", "sideline/B.cpp": '#include "fields/stage/A.h"'}, 1),
    ]
    failures = 0
    for files, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text + "\n")
            _, faults = check(root)
        if len(faults) != expected:
            failures += 1
            print("self-test: %s gave %d faults, expected %d: %s" % (
                sorted(files), len(faults), expected, faults))
    print("check-layers self-test: %d cases, %d failed" % (len(cases), failures))
    return 1 if failures else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    checked, faults = check(root)
    for fault in faults:
        print(fault)
    print("check-layers: %d files, %d upward includes" % (checked, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
