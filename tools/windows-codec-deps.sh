#!/usr/bin/env bash
# The two codecs Windows itself lacks, JPEG 2000 (OpenJPEG) and WebP (libwebp),
# cross built from Debian's source packages for the Windows build:
#
#   tools/windows-codec-deps.sh fetch
#   tools/windows-codec-deps.sh build ARCH PREFIX     (ARCH: win32 or win64)
#
# fetch downloads the pinned source packages once into the cache folder
# (KARVEX_WINDOWS_DEPS_CACHE, default build/windows-deps) through a private
# deb-src list, leaving the system's apt configuration alone; set-up runs it.
# Every file is checked against the SHA-256 recorded here before it is used,
# so a build takes exactly these sources or fails. build unpacks them with
# Debian's patches and installs static libraries and headers into PREFIX; it
# needs no network.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${KARVEX_WINDOWS_DEPS_CACHE:-$root/build/windows-deps}"

# package version, then "file sha256" for each file of the source package.
OPENJPEG=(openjpeg2 2.5.0-2+deb12u3
  "openjpeg2_2.5.0-2+deb12u3.dsc f570a7c10d36f2d5b2553941e7821ed88d1cf7a93f9c49e7f6099e53f4491f47"
  "openjpeg2_2.5.0.orig.tar.xz 007e19d772c8b6b22e35379630b06ff3549e49ba719d96453607a36ad7b4de73"
  "openjpeg2_2.5.0-2+deb12u3.debian.tar.xz 36dedb0ca4c1659c173feac97c19b31985656f4cd112b1a4d54d54bc4133ad37")
WEBP=(libwebp 1.2.4-0.2+deb12u1
  "libwebp_1.2.4-0.2+deb12u1.dsc d9ed0b59e2010f255c28d0869fd15b31f9b08aed757bfc91862d43aa9ec1aa99"
  "libwebp_1.2.4.orig.tar.gz 7bf5a8a28cc69bcfa8cb214f2c3095703c6b73ac5fba4d5480c205331d9494df"
  "libwebp_1.2.4-0.2+deb12u1.debian.tar.xz 69cdba4dfe2e1b34d55fa80c1b29c31cacd40dd183812d6bcca7e508a2f7afcd")

die() { echo "windows-codec-deps: $*" >&2; exit 1; }
# verified, fetch_packages, unpack, mingw_triple.
source "$root/tools/windows-source-packages.sh"

fetch() { fetch_packages windows-codec-deps OPENJPEG WEBP; }

build() {
  local arch=$1 prefix=$2 triple
  triple="$(mingw_triple "$arch")"
  local stamp="$prefix/.karvex-deps" want="${OPENJPEG[1]} ${WEBP[1]}"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then return 0; fi
  verified "${OPENJPEG[@]}" && verified "${WEBP[@]}" ||
    die "the source packages are missing or altered in $cache/src; run ./setup.sh (or $0 fetch)"
  work="$prefix.work"
  rm -rf "$work" "$prefix"; mkdir -p "$work"
  local toolchain="$root/cmake/toolchains/$triple.cmake" jobs="${KARVEX_JOBS:-2}"
  local common=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
                -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)

  unpack openjpeg "${OPENJPEG[2]%% *}"
  cmake -S "$work/openjpeg" -B "$work/openjpeg-build" "${common[@]}" -DBUILD_STATIC_LIBS=ON \
        -DBUILD_CODEC=OFF -DBUILD_TESTING=OFF -DBUILD_DOC=OFF -DBUILD_THIRDPARTY=OFF \
        -DBUILD_PKGCONFIG_FILES=OFF > "$work/openjpeg.log" 2>&1 &&
    cmake --build "$work/openjpeg-build" -j"$jobs" --target install >> "$work/openjpeg.log" 2>&1 ||
    { tail -30 "$work/openjpeg.log" >&2; die "OpenJPEG build failed ($arch)"; }

  unpack webp "${WEBP[2]%% *}"
  cmake -S "$work/webp" -B "$work/webp-build" "${common[@]}" -DWEBP_BUILD_ANIM_UTILS=OFF \
        -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
        -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
        -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF > "$work/webp.log" 2>&1 &&
    cmake --build "$work/webp-build" -j"$jobs" --target install >> "$work/webp.log" 2>&1 ||
    { tail -30 "$work/webp.log" >&2; die "libwebp build failed ($arch)"; }

  rm -rf "$work"
  echo "$want" > "$stamp"
  echo "windows-codec-deps: OpenJPEG ${OPENJPEG[1]} and libwebp ${WEBP[1]} built for $arch in $prefix"
}

case "${1:-}" in
  fetch) fetch ;;
  build) [ $# -eq 3 ] || die "usage: $0 build win32|win64 PREFIX"; build "$2" "$3" ;;
  *) die "usage: $0 fetch | build win32|win64 PREFIX" ;;
esac
