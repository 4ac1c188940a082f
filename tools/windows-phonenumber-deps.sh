#!/usr/bin/env bash
# libphonenumber for the Windows build, cross built from Debian's source
# packages of libphonenumber and of the parts it needs of Abseil, protobuf
# (lite) and RE2; Linux links Debian's libphonenumber-dev instead:
#
#   tools/windows-phonenumber-deps.sh fetch
#   tools/windows-phonenumber-deps.sh build ARCH PREFIX     (ARCH: win32 or win64)
#
# fetch downloads the pinned source packages once into the cache folder
# (KARVEX_WINDOWS_DEPS_CACHE, default build/windows-deps) through a private
# deb-src list, leaving the system's apt configuration alone. Every file is
# checked against the SHA-256 recorded here before it is used, so a build
# takes exactly these sources or fails. build unpacks them with Debian's
# patches (and tools/windows-phonenumber/re2-adapter.patch), compiles them
# with tools/windows-phonenumber/CMakeLists.txt and installs into PREFIX:
#   lib/libphonenumber.a     libphonenumber with its RE2, protobuf-lite and
#                            Abseil objects: the only archive to link
#   include/                 phonenumbers/, absl/, google/protobuf/
#   lib/cmake/phonenumber/   target phonenumber::phonenumber
# Users of the headers define I18N_PHONENUMBERS_USE_STDMUTEX (the target
# does). PREFIX is wiped first: give it a folder of its own. build needs no
# network, but these Debian packages on the host: protobuf-compiler (protoc
# 3.21.12, the version of the protobuf sources), unicode-data (RE2's tables
# and the decimal digits), python3-six, perl.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${KARVEX_WINDOWS_DEPS_CACHE:-$root/build/windows-deps}"
recipe="$root/tools/windows-phonenumber"

# package version, then "file sha256" for each file of the source package.
PHONENUMBER=(libphonenumber 8.12.57+ds-3
  "libphonenumber_8.12.57+ds-3.dsc 8d7bc92ef866c125aa39c52ce8c2ae20b5f2243c7754012a2ec73cee98d9a0e2"
  "libphonenumber_8.12.57+ds.orig.tar.xz 87c48b3026657fe4851da3565b046271d864acb0a218a6ebf42d23549fa93571"
  "libphonenumber_8.12.57+ds-3.debian.tar.xz 77cb18483834a5a0c22e55bb1a094eac6a698d47a382685f649503468fa09814")
ABSEIL=(abseil 20220623.1-1+deb12u2
  "abseil_20220623.1-1+deb12u2.dsc ba731eaced569332fa4ce802a7ff2615ae57ac25beaf2d02f634ef908f2e62c2"
  "abseil_20220623.1.orig.tar.gz abfe2897f3a30edaa74bc34365afe3c2a3cd012091a97dc7e008f7016adcd5fe"
  "abseil_20220623.1-1+deb12u2.debian.tar.xz e08490fc7b6f3beca1925953b0c4fb92df2de5e2a01295e4641e2a3d4e528eeb")
PROTOBUF=(protobuf 3.21.12-3+deb12u1
  "protobuf_3.21.12-3+deb12u1.dsc 22e31f6dfc06d85a9054bf19603a412698c0d2f760a754650cd2385ea303cee0"
  "protobuf_3.21.12.orig.tar.gz 930c2c3b5ecc6c9c12615cf5ad93f1cd6e12d0aba862b572e076259970ac3a53"
  "protobuf_3.21.12-3+deb12u1.debian.tar.xz 49cdad49801545cb797355af19fbd6b3627084c6549f629512faaa4e25dd5647")
RE2=(re2 20220601+dfsg-1
  "re2_20220601+dfsg-1.dsc e0d2eab89a0312e9a0ba4e9a6fb18b081764d6776a28496d389aa3831d970940"
  "re2_20220601+dfsg.orig.tar.xz 3bc61251da3b0b97be40a8a127818c517c62516e4eda11fc901d29496663df54"
  "re2_20220601+dfsg-1.debian.tar.xz 6e93860fc6d5a7bc94f0cb235f107545a332e6cd37c3a4060982b9caa47a2570")
PACKAGES=(PHONENUMBER ABSEIL PROTOBUF RE2)
PROTOC_VERSION=3.21.12

die() { echo "windows-phonenumber-deps: $*" >&2; exit 1; }
# verified_packages, fetch_packages, unpack, mingw_triple.
source "$root/tools/windows-source-packages.sh"

fetch() { fetch_packages windows-phonenumber-deps "${PACKAGES[@]}"; }

# The host tools the build runs; each comes from a Debian package.
check_host() {
  command -v protoc > /dev/null || die "protoc not found (install protobuf-compiler)"
  local v; v="$(protoc --version)"
  [ "$v" = "libprotoc $PROTOC_VERSION" ] ||
    die "protoc is '$v'; the protobuf sources are $PROTOC_VERSION (Debian bookworm's protobuf-compiler)"
  [ -f /usr/share/unicode/UnicodeData.txt ] || die "/usr/share/unicode is missing (install unicode-data)"
  python3 -c 'import six' 2> /dev/null || die "python3's six module is missing (install python3-six)"
  command -v perl > /dev/null || die "perl not found"
}

build() {
  local arch=$1 prefix=$2 triple
  triple="$(mingw_triple "$arch")"
  # The stamp names the sources and our recipe, so a change to either rebuilds.
  local stamp="$prefix/.karvex-phonenumber-deps" want p
  want="$(for p in "${PACKAGES[@]}"; do local -n pkg=$p; echo "${pkg[0]} ${pkg[1]}"; done
          cd "$recipe" && find . -type f | LC_ALL=C sort | xargs sha256sum)"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then return 0; fi
  verified_packages "${PACKAGES[@]}" || die "the source packages are missing or altered in $cache/src; run $0 fetch"
  check_host
  work="$prefix.work"
  rm -rf "$work" "$prefix"; mkdir -p "$work"

  unpack libphonenumber "${PHONENUMBER[2]%% *}"
  unpack abseil "${ABSEIL[2]%% *}"
  unpack protobuf "${PROTOBUF[2]%% *}"
  unpack re2 "${RE2[2]%% *}"
  patch -d "$work/libphonenumber" -p1 --quiet < "$recipe/re2-adapter.patch" ||
    die "re2-adapter.patch does not apply"

  local jobs="${KARVEX_JOBS:-2}" log="$work/phonenumber.log"
  cmake -S "$recipe" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$triple.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DPHONEDEPS_SOURCES="$work" > "$log" 2>&1 &&
    cmake --build "$work/build" -j"$jobs" --target install >> "$log" 2>&1 ||
    { tail -30 "$log" >&2; die "libphonenumber build failed ($arch)"; }
  # The archive holds only the objects libphonenumber was found to pull in:
  # linking all of it proves that nothing it refers to is missing.
  echo 'int main() { return 0; }' > "$work/empty.cc"
  "$triple-g++-posix" "$work/empty.cc" -o "$work/complete.exe" -static -static-libgcc \
      -static-libstdc++ -Wl,--whole-archive "$prefix/lib/libphonenumber.a" -Wl,--no-whole-archive \
      > "$work/complete.log" 2>&1 ||
    { head -30 "$work/complete.log" >&2; die "libphonenumber.a is incomplete ($arch)"; }

  rm -rf "$work"
  echo "$want" > "$stamp"
  echo "windows-phonenumber-deps: libphonenumber ${PHONENUMBER[1]} built for $arch in $prefix"
}

case "${1:-}" in
  fetch) fetch ;;
  build) [ $# -eq 3 ] || die "usage: $0 build win32|win64 PREFIX"; build "$2" "$3" ;;
  *) die "usage: $0 fetch | build win32|win64 PREFIX" ;;
esac
