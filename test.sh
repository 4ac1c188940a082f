#!/usr/bin/env bash
# Runs the whole test suite: the release build (with the 32-bit Windows DLL's
# export check) and the Python binding's tests, then the same tests built
# with AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets
# briefly.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh

# The 64-bit Windows build and its tests under wine64 take about seven minutes
# more, which the CI budget does not hold with everything else: run them with
# KARVEX_WINDOWS_TESTS=1 ./test.sh. The 32-bit DLL's export table is checked by
# the release tests in every run.
if [ "${KARVEX_WINDOWS_TESTS:-0}" = 1 ]; then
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
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARVEX_SANITIZE=ON \
      -DKARVEX_BENCH=OFF > /dev/null
cmake --build build-asan -j"$(nproc)"
if [ -f tools/build-data.sh ]; then bash tools/build-data.sh build-asan --link build; fi
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

if [ -f tools/run-fuzzers.sh ]; then
  echo "== fuzz targets"
  # Ten seconds a target keeps the whole run inside the CI budget; a longer
  # run: FUZZ_SECONDS=300 ./test.sh, or tools/run-fuzzers.sh SECONDS.
  bash tools/run-fuzzers.sh "${FUZZ_SECONDS:-10}"
fi
