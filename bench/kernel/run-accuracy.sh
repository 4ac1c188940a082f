#!/usr/bin/env bash
# Accuracy on fonts held out from training: trains the general dictionary
# without one Song (gbsn00lp), one Kai (gkai00mp) and one Latin (carlito)
# family into BUILD_DIR/data-holdout/, then scores it on those families.
#   bench/kernel/run-accuracy.sh BUILD_DIR [kernel_accuracy options]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${1:?usage: bench/kernel/run-accuracy.sh BUILD_DIR}; shift
cmake --build "$BUILD_DIR" --target glyphtrain kernel_accuracy -j2 > /dev/null
mkdir -p "$BUILD_DIR/data-holdout"
DICT="$BUILD_DIR/data-holdout/general-holdout.lib"
if [ ! -f "$DICT" ] || [ "$BUILD_DIR/bin/glyphtrain" -nt "$DICT" ]; then
  "$BUILD_DIR/bin/glyphtrain" --quiet --out "$DICT" --chars data/symbols.txt --chars data/gb2312-level1.txt \
    --chars data/gb2312-level2.txt --fonts data/fonts-general.txt \
    --exclude gbsn00lp --exclude gkai00mp --exclude carlito
fi
"$BUILD_DIR/bin/kernel_accuracy" "$DICT" --family gbsn00lp --family gkai00mp --family carlito "$@"
