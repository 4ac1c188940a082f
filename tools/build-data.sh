#!/usr/bin/env bash
# Builds the classifier dictionaries into BUILD_DIR/data/:
#   pntTVPENPDAKX.lib   general printed text (GB2312 hanzi, ASCII, card punctuation)
#   talvrenxingkai.lib  hanzi of Chinese names, Kai and calligraphic faces first
#   KXCompany.lib       hanzi of company names, bold and display faces first
# the address dictionary Address.txt (tools/make-address-dictionary.sh), and
# the Latin line reader's model, copied from data/ (tools/linereader/ trains it).
#
#   tools/build-data.sh BUILD_DIR [--quick] [--link OTHER_BUILD_DIR | --reuse OTHER_BUILD_DIR]
#
# Skips the work when BUILD_DIR/data/dictionaries.stamp matches the hashes of
# the trainer binary, its sources, the character and font lists and the font
# files. With --link (or --reuse), dictionaries already built in another build
# tree from identical trainer sources and inputs are linked instead of rebuilt
# (the ASan tree reuses the release tree's data). --quick trains fewer samples
# per character: same classes, lower accuracy, for quick experiments.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

usage() { echo "usage: tools/build-data.sh BUILD_DIR [--quick] [--link|--reuse OTHER_BUILD_DIR]" >&2; exit 2; }
[ $# -ge 1 ] || usage
BUILD_DIR=$1; shift
QUICK=0
OTHER=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) QUICK=1 ;;
    --link|--reuse) [ $# -ge 2 ] || usage; OTHER=$2; shift ;;
    *) usage ;;
  esac
  shift
done
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
if [ -n "$OTHER" ]; then case "$OTHER" in /*) ;; *) OTHER="$ROOT/$OTHER" ;; esac; fi

DATA_DIR="$BUILD_DIR/data"
STAMP="$DATA_DIR/dictionaries.stamp"
FONT_ROOT=/usr/share/fonts
DICTS=(pntTVPENPDAKX.lib talvrenxingkai.lib KXCompany.lib)

# Font files named by the lists (those installed).
font_files() {
  grep -hv '^#' data/fonts-*.txt | awk 'NF >= 4 { print $4 }' | sort -u | while read -r f; do
    case "$f" in /*) p=$f ;; *) p="$FONT_ROOT/$f" ;; esac
    [ -f "$p" ] && echo "$p"
  done
}

# Hash of everything but the binary: identical in every build tree of the same sources.
inputs_hash() {
  {
    echo "quick=$QUICK"
    # What shapes the dictionaries: the trainer, the features, the file layout, the lists.
    find kernel/train kernel/GlyphFeatures.h kernel/GlyphFeatures.cpp kernel/GlyphDictionaryFormat.h data \
      tools/build-data.sh -type f ! -name '*.kxl' -print0 | sort -z | xargs -0 sha256sum
    font_files | xargs -r sha256sum
  } | sha256sum | cut -d' ' -f1
}

mkdir -p "$DATA_DIR"
# The address dictionary has its own inputs and stamp; --link reuses it too.
bash tools/make-address-dictionary.sh "$BUILD_DIR" ${OTHER:+--link "$OTHER"}
cp -f data/latin-line-reader.kxl "$DATA_DIR/"
INPUTS=$(inputs_hash)

# Reuse another tree's dictionaries when they come from the same inputs.
if [ -n "$OTHER" ] && [ -f "$OTHER/data/dictionaries.stamp" ] &&
   grep -qx "inputs $INPUTS" "$OTHER/data/dictionaries.stamp"; then
  for d in "${DICTS[@]}"; do ln -sfn "$OTHER/data/$d" "$DATA_DIR/$d"; done
  { echo "inputs $INPUTS"; echo "linked $OTHER/data"; } > "$STAMP"
  echo "build-data: linked dictionaries from $OTHER/data"
  exit 0
fi

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  echo "build-data: $BUILD_DIR is not a configured build tree" >&2
  exit 1
fi
cmake --build "$BUILD_DIR" --target glyphtrain -j"$(nproc)" > /dev/null
TRAINER="$BUILD_DIR/bin/glyphtrain"
BINARY=$(sha256sum "$TRAINER" | cut -d' ' -f1)

if [ -f "$STAMP" ] && grep -qx "inputs $INPUTS" "$STAMP" && grep -qx "binary $BINARY" "$STAMP"; then
  all=1
  for d in "${DICTS[@]}"; do [ -f "$DATA_DIR/$d" ] && [ ! -L "$DATA_DIR/$d" ] || all=0; done
  if [ "$all" = 1 ]; then
    echo "build-data: dictionaries up to date in $DATA_DIR"
    exit 0
  fi
fi

rm -f "$STAMP"
SCALE=1
[ "$QUICK" = 1 ] && SCALE=0.35
train() {
  local out=$1; shift
  rm -f "$DATA_DIR/$out"  # may be a link into another tree
  echo "build-data: training $out"
  "$TRAINER" --quiet --out "$DATA_DIR/$out" --variants-scale "$SCALE" --font-root "$FONT_ROOT" "$@"
}
start=$(date +%s)
train pntTVPENPDAKX.lib --chars data/symbols.txt --chars data/gb2312-level1.txt --chars data/gb2312-level2.txt \
  --fonts data/fonts-general.txt
train talvrenxingkai.lib --chars data/name-hanzi.txt --fonts data/fonts-names.txt
train KXCompany.lib --chars data/company-hanzi.txt --fonts data/fonts-company.txt
{ echo "inputs $INPUTS"; echo "binary $BINARY"; } > "$STAMP"
echo "build-data: dictionaries written to $DATA_DIR in $(( $(date +%s) - start )) s"
