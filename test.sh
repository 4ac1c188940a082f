#!/usr/bin/env bash
# Runs the whole test suite: the Windows cross build with its tests under
# wine64, the release build (with the 32-bit Windows DLL's export check) and
# the Python binding's tests, then the same tests built with AddressSanitizer
# and UndefinedBehaviorSanitizer, then the fuzz targets briefly.
# KARVEX_WINDOWS_TESTS=0 ./test.sh leaves the Windows step out.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh

# First, so that the release tests' export check finds the 32-bit DLL built.
if [ "${KARVEX_WINDOWS_TESTS:-1}" = 1 ]; then
  echo "== Windows build (mingw-w64) and its tests (wine64)"
  bash tools/build-windows.sh build/windows --tests
  bash tools/test-windows.sh build/windows
fi

echo "== tests (release)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

echo "== Python binding"
KARVEX_LIBRARY="$PWD/build/bin/libkarvex.so" PYTHONPATH=python \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider python/tests

echo "== tests (ASan + UBSan)"
# clang builds the sanitized tree about three times faster than gcc; line
# tables are all a sanitizer report needs. The same tree holds the fuzz targets,
# so the library is not built a third time for them.
sanitized=build-asan
if [ -f "$sanitized/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang' "$sanitized/CMakeCache.txt"; then
  rm -rf "$sanitized"   # an older gcc tree
fi
CC=clang CXX=clang++ cmake -S . -B "$sanitized" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
      -DKARVEX_SANITIZE=ON -DKARVEX_FUZZ=ON -DKARVEX_BENCH=OFF > /dev/null
cmake --build "$sanitized" -j"$(nproc)"
if [ -f tools/build-data.sh ]; then bash tools/build-data.sh "$sanitized" --link build; fi
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$sanitized" --output-on-failure -j"$(nproc)"

if [ -f tools/run-fuzzers.sh ]; then
  echo "== fuzz targets"
  # Ten seconds a target keeps the whole run inside the CI budget; a longer
  # run: FUZZ_SECONDS=300 ./test.sh, or tools/run-fuzzers.sh SECONDS.
  FUZZ_BUILD_DIR="$sanitized" bash tools/run-fuzzers.sh "${FUZZ_SECONDS:-10}"
fi
