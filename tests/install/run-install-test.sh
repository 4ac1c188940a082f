#!/usr/bin/env bash
# Installs the build into a scratch prefix, then builds and runs a small C
# host against it twice: found with pkg-config, and with find_package(Karvex).
# The installed karvex command must find the installed data by itself.
#   run-install-test.sh BUILD_DIR SOURCE_DIR CARD
# KARVEX_CONSUMER_CC: the host's C compiler (cc); KARVEX_CONSUMER_FLAGS: its extra flags.
set -euo pipefail
BUILD=$1; SRC=$2; CARD=$3
FLAGS=${KARVEX_CONSUMER_FLAGS:-}
CC=${KARVEX_CONSUMER_CC:-cc}
PREFIX=$(mktemp -d)
trap 'rm -rf "$PREFIX"' EXIT
cmake --install "$BUILD" --prefix "$PREFIX" > /dev/null
ls "$PREFIX/lib/libkarvex.so.2" "$PREFIX/lib/libGlyphCore.so" "$PREFIX/include/karvex.h" \
   "$PREFIX/share/karvex/pntTVPENPDAKX.lib" "$PREFIX/share/karvex/latin-line-reader.kxl" > /dev/null
readelf -d "$PREFIX/lib/libkarvex.so" | grep -q 'SONAME.*libkarvex.so.2'

# pkg-config
export PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig"
# shellcheck disable=SC2046
"$CC" $FLAGS -o "$PREFIX/consumer-pc" "$SRC/tests/install/consumer/consumer.c" $(pkg-config --cflags --libs karvex)
LD_LIBRARY_PATH="$PREFIX/lib" "$PREFIX/consumer-pc" "$CARD" "$(pkg-config --variable=datadir karvex)/"

# CMake package
cmake -S "$SRC/tests/install/consumer" -B "$PREFIX/consumer-build" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_C_COMPILER="$CC" \
      -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_EXE_LINKER_FLAGS="$FLAGS" > /dev/null
cmake --build "$PREFIX/consumer-build" > /dev/null
"$PREFIX/consumer-build/consumer" "$CARD" "$PREFIX/share/karvex/"

# The installed command, without --data.
"$PREFIX/bin/karvex" recognize --json "$CARD" | grep -q '"status":0'
echo "install test: ok"
