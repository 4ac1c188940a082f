#!/usr/bin/env bash
# Runs the 64-bit Windows build under Wine:
#
#   tools/test-windows.sh OUTDIR
#
# OUTDIR is what `tools/build-windows.sh OUTDIR --tests` made. Runs the unit
# test suites of the Windows build, then reads a sample card with karvex.exe
# and compares its fields (texts and line rectangles) with the Linux build's
# build/bin/karvex. Wine gets a fresh prefix in a temporary folder, no display
# and no debug output; its server is stopped at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(cd "${1:?usage: tools/test-windows.sh OUTDIR}" && pwd)"

wine="$(command -v wine64 || true)"
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "test-windows: wine64 not found (install wine64)" >&2; exit 1; }
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"

prefix="$(mktemp -d "${TMPDIR:-/tmp}/karvex-wine.XXXXXX")"
cleanup() { WINEPREFIX="$prefix" "$wineserver" -k > /dev/null 2>&1 || true; rm -rf "$prefix"; }
trap cleanup EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
unset WAYLAND_DISPLAY
"$wine" wineboot --init > /dev/null 2>&1

echo "== Windows unit tests (wine64)"
ctest --test-dir "$out/.build-win64" --output-on-failure

echo "== karvex.exe recognize (wine64) against the Linux build"
card="${KARVEX_CARDS_DIR:-$root/../shared/cards}/public_0002.jpg"
linux="$root/build/bin/karvex"
if [ ! -f "$card" ] || [ ! -x "$linux" ]; then
  if [ "${CI:-}" = true ] || [ "${CI:-}" = 1 ]; then
    echo "test-windows: $card or $linux is missing" >&2; exit 1
  fi
  echo "test-windows: skipped (no sample card or Linux build)"; exit 0
fi
"$linux" recognize --json "$card" > "$prefix/linux.json"
# Z: is Wine's view of the Linux root; the data is found beside karvex.exe.
"$wine" "$out/win64/karvex.exe" recognize --json "Z:$card" \
  > "$prefix/windows.json"
/usr/bin/python3 - "$prefix/linux.json" "$prefix/windows.json" <<'PY'
import json, sys
linux, windows = (json.load(open(p, encoding="utf-8")) for p in sys.argv[1:3])
def fields(card):
    return {k: [(r["text"], r["rect"]) for r in v] for k, v in card["fields"].items()}
a, b = fields(linux), fields(windows)
if windows["status"] != 0 or a != b:
    for k in a:
        if a[k] != b.get(k):
            print("  %s: Linux %s, Windows %s" % (k, a[k], b.get(k)))
    sys.exit("test-windows: the Windows build read the card differently")
boxes = sum(len(r["chars"]) for v in linux["fields"].values() for r in v)
moved = sum(1 for k, v in linux["fields"].items() for r, s in zip(v, windows["fields"][k])
            for c, d in zip(r["chars"], s["chars"]) if c != d)
print("test-windows: same %d fields (%d of %d character boxes differ by the JPEG decoder)"
      % (sum(len(v) for v in a.values()), moved, boxes))
PY
