#!/usr/bin/env bash
# check-dll-exports.sh ROOT OUTDIR: builds (or brings up to date) the 32-bit
# Karvex.dll in OUTDIR/win32 and checks its export table.
set -euo pipefail
root="$1"; out="$2"
if ! command -v i686-w64-mingw32-g++ > /dev/null 2>&1; then
  if [ "${CI:-}" = true ] || [ "${CI:-}" = 1 ]; then
    echo "the mingw-w64 toolchain (i686-w64-mingw32-g++) is missing" >&2
    exit 1
  fi
  echo "skipped: the mingw-w64 toolchain is not installed"
  exit 77
fi
bash "$root/tools/build-windows.sh" "$out" --arch win32 --no-data > "$out.log" 2>&1 ||
  { cat "$out.log" >&2; exit 1; }
objdump=$(command -v i686-w64-mingw32-objdump || command -v objdump)
/usr/bin/python3 "$root/tools/check-windows-exports.py" "$objdump" "$out/win32/Karvex.dll"
