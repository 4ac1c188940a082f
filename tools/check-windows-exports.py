#!/usr/bin/env python3
"""Checks the export table of the 32-bit Karvex.dll.

    check-windows-exports.py OBJDUMP DLL

Passes when the DLL is an i386 image exporting exactly the twenty functions,
undecorated, at ordinals 1..20 in the order hosts rely on, and nothing else.
"""
import re
import subprocess
import sys

EXPECTED = [
    "InitKarvex", "RecogImage", "RecogMemory", "ObtainRecogResult", "ObtainFieldName",
    "ObtainResultCount", "ObtainResultPosition", "ObtainVersionInfo", "FreeKarvex",
    "SetSaveImagePath", "SetCardROI", "DetectSideLine", "RecogSideLineImage", "ObtainCharCount",
    "ObtainCharPosition", "SplitPhoneNumber", "ObtainPhoneNumberCount", "ObtainOnePhoneNumber",
    "CheckPicIsClearKX", "GetSideLinePos",
]


def parse(text):
    # The image format names the machine: pei-i386 is IMAGE_FILE_MACHINE_I386.
    fmt = re.search(r"file format pei-(\S+)", text)
    base = re.search(r"^Ordinal Base\s+(\d+)", text, re.M)
    table = text.split("[Ordinal/Name Pointer] Table", 1)
    names = {}
    addresses = 0
    if len(table) == 2:
        for line in table[1].splitlines()[1:]:
            m = re.match(r"^\s+\[\s*(\d+)\]\s+(\S+)\s*$", line)
            if not m:
                break
            names[m.group(2)] = int(m.group(1))
    eat = text.split("Export Address Table", 1)
    if len(eat) == 2:
        addresses = len(re.findall(r"^\s+\[\s*\d+\]\s+\+base\[", eat[1], re.M))
    return (fmt.group(1) if fmt else None, int(base.group(1)) if base else None, names,
            addresses)


def main():
    objdump, dll = sys.argv[1], sys.argv[2]
    text = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    machine, base, names, addresses = parse(text)
    errors = []
    if machine != "i386":
        errors.append("machine is %s, not i386" % machine)
    if base is None:
        errors.append("no export table")
    else:
        ordinals = {name: base + index for name, index in names.items()}
        for ordinal, name in enumerate(EXPECTED, start=1):
            if name not in ordinals:
                errors.append("%s is not exported" % name)
            elif ordinals[name] != ordinal:
                errors.append("%s at ordinal %d, not %d" % (name, ordinals[name], ordinal))
        for name in sorted(set(names) - set(EXPECTED)):
            errors.append("unexpected export %s" % name)
        if addresses != len(EXPECTED):
            errors.append("%d entries in the export address table, not 20" % addresses)
    for e in errors:
        print("check-windows-exports: " + e)
    if not errors:
        print("check-windows-exports: %s exports the twenty functions at ordinals 1..20" % dll)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
