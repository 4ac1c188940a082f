#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or FUZZ_BUILD_DIR)
# and runs every fuzz_* target for SECONDS (default 30) on a scratch copy of
# its seed corpus (tests/fuzz/corpus/<target>/). Fails when any target finds a
# crash, a leak, undefined behaviour or a timeout; the reproducer is kept in
# <build dir>/fuzz-artifacts/.
#   tools/run-fuzzers.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH=${1:-30}
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
JOBS=$(nproc)

if ! command -v clang++ > /dev/null; then
  echo "run-fuzzers: clang++ not found (./setup.sh installs it)" >&2
  exit 1
fi

# A tree already configured with clang and KARVEX_FUZZ (test.sh's sanitizer
# tree) is used as it is; anything else is configured here.
if ! grep -q '^KARVEX_FUZZ:BOOL=ON' "$BUILD_DIR/CMakeCache.txt" 2> /dev/null; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKARVEX_FUZZ=ON -DKARVEX_TESTS=ON -DKARVEX_BENCH=OFF -DKARVEX_SANITIZE=OFF > /dev/null
fi

targets=$(cmake --build "$BUILD_DIR" --target help | sed -n 's/^\.\.\. \(fuzz_[A-Za-z0-9_]*\).*/\1/p' | sort -u)
if [ -z "$targets" ]; then
  echo "run-fuzzers: no fuzz targets configured" >&2
  exit 1
fi
# shellcheck disable=SC2086
cmake --build "$BUILD_DIR" -j"$JOBS" --target $targets

artifacts="$BUILD_DIR/fuzz-artifacts"
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One target: its corpus copied to scratch, its log and artifacts kept.
run_target() {
  local target=$1 work="$scratch/$1" log="$artifacts/$1.log"
  mkdir -p "$work"
  if [ -d "tests/fuzz/corpus/$target" ]; then
    cp -R "tests/fuzz/corpus/$target/." "$work/"
  fi
  if "$BUILD_DIR/bin/$target" -max_total_time="$SECONDS_EACH" -timeout=30 -rss_limit_mb=3072 \
       -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$work" > "$log" 2>&1; then
    echo "== $target (${SECONDS_EACH}s): $(grep -E '^stat::number_of_executed_units' "$log" | tail -1)"
  else
    echo "run-fuzzers: $target failed; see $log" >&2
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5 >&2 || true
    touch "$scratch/$target.failed"
  fi
}
export -f run_target
export BUILD_DIR SECONDS_EACH artifacts scratch

# Each fuzzer is single-threaded: one per core.
# shellcheck disable=SC2086
printf '%s\n' $targets | xargs -P "$JOBS" -I{} bash -c 'run_target "$1"' _ {}

failed=()
for target in $targets; do
  if [ -e "$scratch/$target.failed" ]; then failed+=("$target"); fi
done

if ((${#failed[@]})); then
  echo "run-fuzzers: failures in ${failed[*]}" >&2
  exit 1
fi
echo "run-fuzzers: all targets clean"
