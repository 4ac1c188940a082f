# Sourced by the scripts that cross build Windows dependencies from Debian's
# source packages (tools/windows-codec-deps.sh, tools/windows-phonenumber-deps.sh):
# checking the pinned files, fetching them through a private deb-src list that
# leaves the system's apt configuration alone, and unpacking them with
# Debian's patches. The sourcing script sets `cache` (the cache folder; the
# files go into $cache/src) and `work` (where unpack puts sources), and
# defines `die`. A package is named by an array: NAME VERSION, then
# "FILE SHA256" for each file of the source package.

# verified NAME VERSION "FILE SHA256"...: every file of the package is in the
# cache with its recorded hash.
verified() {
  local entry
  for entry in "${@:3}"; do
    set -- $entry
    [ -f "$cache/src/$1" ] || return 1
    echo "$2  $cache/src/$1" | sha256sum --check --status || return 1
  done
}

# verified_packages ARRAY...: every package named is in the cache, unaltered.
verified_packages() {
  local p
  for p in "$@"; do
    local -n pkg=$p
    verified "${pkg[@]}" || return 1
  done
}

# fetch_packages LOGNAME ARRAY...: downloads the packages not yet in the
# cache with their recorded hashes, then checks every one; logs go to
# $cache/apt/LOGNAME-*.log.
fetch_packages() {
  local log=$1; shift
  local missing=() p
  for p in "$@"; do
    local -n pkg=$p
    verified "${pkg[@]}" || missing+=("${pkg[0]}=${pkg[1]}")
  done
  ((${#missing[@]})) || return 0
  local apt="$cache/apt"
  mkdir -p "$apt/lists/partial" "$cache/src"
  cat > "$apt/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  local opts=(-q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt"
              -o Dir::State::Lists="$apt/lists" -o APT::Sandbox::User=root)
  echo "$log: fetching ${missing[*]}"
  apt-get "${opts[@]}" update > "$apt/$log-update.log" 2>&1 ||
    { cat "$apt/$log-update.log" >&2; die "apt-get update failed"; }
  (cd "$cache/src" && apt-get "${opts[@]}" source --download-only "${missing[@]}") \
    > "$apt/$log-source.log" 2>&1 ||
    { cat "$apt/$log-source.log" >&2; die "apt-get source failed"; }
  for p in "$@"; do
    local -n pkg=$p
    verified "${pkg[@]}" || die "${pkg[0]} sources differ from the recorded checksums"
  done
}

# unpack NAME DSC: the source package into $work/NAME, Debian's patches applied.
unpack() {
  local name=$1 dsc=$2 dir="$work/$1"
  rm -rf "$dir"
  dpkg-source --no-check -x "$cache/src/$dsc" "$dir" > "$work/$name-unpack.log" 2>&1 ||
    { cat "$work/$name-unpack.log" >&2; die "cannot unpack $dsc"; }
}

# mingw_triple ARCH: the mingw-w64 target of win32 or win64.
mingw_triple() {
  case "$1" in
    win32) echo i686-w64-mingw32 ;;
    win64) echo x86_64-w64-mingw32 ;;
    *) die "unknown architecture $1" ;;
  esac
}
