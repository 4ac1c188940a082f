#!/usr/bin/env bash
# Cross builds Karvex for Windows with the mingw-w64 toolchain:
#
#   tools/build-windows.sh OUTDIR [--arch win32|win64] [--tests] [--no-data]
#
# OUTDIR/win32/ and OUTDIR/win64/ receive Karvex.dll, its import library
# Karvex.dll.a, GlyphCore.dll, karvex.exe, the dictionaries, Address.txt and
# the line reader model:
# a folder a host can ship as it is. The data comes from the Linux build
# (KARVEX_DATA, default build/data, made by `bash tools/build-data.sh build`);
# its files are the same on every platform. OpenJPEG and libwebp, which
# Windows lacks, are cross built first into OUTDIR/.deps-ARCH from the source
# packages set-up fetched (tools/windows-codec-deps.sh), and libphonenumber
# into OUTDIR/.phonenumber-ARCH (tools/windows-phonenumber-deps.sh). The build trees stay
# in OUTDIR/.build-ARCH, so a second run only rebuilds what changed.
# --tests also builds the 64-bit unit tests (run them with tools/test-windows.sh);
# --no-data builds the programs only.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

out=""; arches=(win32 win64); tests=OFF; with_data=1
while (($#)); do
  case "$1" in
    --arch) arches=("$2"); shift 2 ;;
    --tests) tests=ON; shift ;;
    --no-data) with_data=0; shift ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { print }' "$0"; exit 0 ;;
    -*) echo "build-windows: unknown option $1" >&2; exit 2 ;;
    *) out="$1"; shift ;;
  esac
done
[ -n "$out" ] || { echo "usage: tools/build-windows.sh OUTDIR [--arch win32|win64] [--tests] [--no-data]" >&2; exit 2; }
mkdir -p "$out"; out="$(cd "$out" && pwd)"

data="${KARVEX_DATA:-$root/build/data}"
data_files=(pntTVPENPDAKX.lib talvrenxingkai.lib KXCompany.lib Address.txt latin-line-reader.kxl)
for f in "${data_files[@]}"; do
  ((with_data)) || break
  [ -s "$data/$f" ] || { echo "build-windows: $data/$f is missing; run bash tools/build-data.sh build first" >&2; exit 1; }
done

jobs="${KARVEX_JOBS:-2}"
for arch in "${arches[@]}"; do
  case "$arch" in
    win32) triple=i686-w64-mingw32 ;;
    win64) triple=x86_64-w64-mingw32 ;;
    *) echo "build-windows: unknown architecture $arch" >&2; exit 2 ;;
  esac
  command -v "$triple-g++" > /dev/null || { echo "build-windows: $triple-g++ not found (install mingw-w64)" >&2; exit 1; }
  tree="$out/.build-$arch"
  deps="$out/.deps-$arch"
  bash "$root/tools/windows-codec-deps.sh" build "$arch" "$deps"
  phonedeps="$out/.phonenumber-$arch"
  bash "$root/tools/windows-phonenumber-deps.sh" build "$arch" "$phonedeps"
  arch_tests=OFF; [ "$arch" = win64 ] && arch_tests="$tests"
  cmake -S "$root" -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$triple.cmake" \
        -DKARVEX_WINDOWS_DEPS="$deps;$phonedeps" \
        -DCMAKE_BUILD_TYPE=Release -DKARVEX_BENCH=OFF -DKARVEX_TESTS="$arch_tests" \
        -DKARVEX_WINDOWS_TEST_DATA="$data" > /dev/null
  targets=(karvex GlyphCore karvex_cli)
  [ "$arch_tests" = ON ] && targets+=(karvex_windows_tests)
  echo "build-windows: $arch (${targets[*]})"
  cmake --build "$tree" -j"$jobs" --target "${targets[@]}"
  dest="$out/$arch"
  mkdir -p "$dest"
  cp -f "$tree/bin/Karvex.dll" "$tree/bin/GlyphCore.dll" "$tree/bin/karvex.exe" "$tree/lib/Karvex.dll.a" "$dest/"
  cp -f "$root/include/karvex.h" "$dest/"
  if ((with_data)); then
    for f in "${data_files[@]}"; do cp -f "$data/$f" "$dest/"; done
  fi
done
echo "build-windows: done in $out"
