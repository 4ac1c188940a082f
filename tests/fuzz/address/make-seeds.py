#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_address_dictionary: small dictionaries in
the file's format, whole and damaged.

    make-seeds.py tests/fuzz/corpus/fuzz_address_dictionary
"""
import os
import sys

LINES = [":北京市", "海淀区", "\\中关村街道", ":江苏省", "苏州市", "\\吴中区", "+木渎镇", "+甪直镇",
         "\\吴江区", "南京市", "\\玄武区", ":湖北省", "武汉市", "\\江岸区"]


def image(lines, bom=True):
    text = ("\ufeff" if bom else "") + "".join(line + "\r\n" for line in lines)
    return text.encode("utf-16-le")


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    whole = image(LINES)
    seeds = {
        "whole": whole,
        "truncated": whole[: len(whole) // 2],
        "odd-length": whole[:-1],
        "no-bom": image(LINES, bom=False),
        "markers-only": image([":", "\\", "+", ":\\+", ""]),
        "city-first": image(["苏州市", "\\吴中区", ":江苏省", "+木渎镇", "南京市"]),
        "long-line": image([":" + "省" * 2000, "市" * 500, "\\" + "区" * 300]),
        "no-newline": whole[:-4],
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
