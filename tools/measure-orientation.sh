#!/usr/bin/env bash
# How often turned sample cards come out upright: every card of the sample
# folder is turned by 0, 90, 180 and 270 degrees and run through the camera
# chains of sources 10 and 12 and through the orientation detector alone.
#   tools/measure-orientation.sh [BUILD_DIR] [CARDS_DIR]
# BUILD_DIR needs measure_orientation built and its dictionaries in data/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
CARDS_DIR=${2:-../shared/cards}
cmake --build "$BUILD_DIR" -j2 --target measure_orientation GlyphCore >/dev/null
exec "$BUILD_DIR/bin/measure_orientation" "$CARDS_DIR" "$BUILD_DIR/data"
