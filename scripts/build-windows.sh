#!/usr/bin/env bash
# Cross-builds the Windows program: build-windows/Morvik.exe (one static exe, Qt's Japanese texts
# inside) and build-windows/Morvik-<version>-windows-x64.zip (the exe, the ReadMe, the licence).
# Installs what is missing (the mingw-w64 compilers, Wine, ninja, a deb-src entry for Debian's
# own sources), then builds a static Qt from Debian's qt6-base and qt6-charts source packages into
# a cache folder outside the clone, once per Qt version and flags:
#   ${MORVIK_WIN_CACHE:-$HOME/.cache/morvik-win}/qt-<version>-<hash of the flags>
# Usage: scripts/build-windows.sh [--qt-only] [--tests] [extra cmake args...]
#   --qt-only  stop once the static Qt is in the cache
#   --tests    build the tests too (scripts/test-windows.sh runs them under Wine)
# MORVIK_WIN_JOBS sets the parallel jobs (all cores by default), MORVIK_WIN_BUILD the build
# folder (build-windows/ by default).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${MORVIK_WIN_BUILD:-$here/build-windows}"
toolchain="$here/cmake/mingw-w64-x86_64.cmake"
jobs="${MORVIK_WIN_JOBS:-$(nproc)}"
cache="${MORVIK_WIN_CACHE:-${HOME:-/root}/.cache/morvik-win}"
triple=x86_64-w64-mingw32

qt_only=0
testing=OFF
extra=()
for arg in "$@"; do
  case "$arg" in
    --qt-only) qt_only=1 ;;
    --tests) testing=ON ;;
    *) extra+=("$arg") ;;
  esac
done

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
apt_opts=(-y --no-install-recommends -o DPkg::Lock::Timeout=600)
export DEBIAN_FRONTEND=noninteractive

log() { printf 'build-windows: %s\n' "$*"; }

install_packages() {
  local packages=(
    cmake ninja-build dpkg-dev xz-utils zip
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    # Qt's build runs the build machine's own moc, rcc and uic (-qt-host-path /usr).
    qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev
    # Qt's Japanese texts, embedded in the exe as Debian ships them.
    qt6-translations-l10n
    # The tests: Wine on an X server of their own, the Japanese fonts it draws with.
    wine64 xvfb xdotool x11-utils x11-apps netpbm fonts-noto-cjk googletest locales
  )
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    log "installing ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -o DPkg::Lock::Timeout=600
    "${sudo_cmd[@]}" apt-get install "${apt_opts[@]}" "${missing[@]}"
  fi
}

# A deb-src entry for the suites of the machine's Debian sources, when none is there.
ensure_deb_src() {
  if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package: qt6-base'; then
    return
  fi
  local list=/etc/apt/sources.list.d/morvik-deb-src.sources
  log "adding $list"
  local tmp
  tmp="$(mktemp)"
  # The deb822 stanzas of Debian's own archives, with their types made deb-src; a one-line
  # sources.list is turned likewise.
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /URIs:[^\n]*debian/ && /Types:[^\n]*deb/ {
           gsub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    local line
    while read -r line; do
      printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n' \
        "$(awk '{print $2}' <<<"$line")" "$(awk '{print $3}' <<<"$line")" \
        "$(cut -d' ' -f4- <<<"$line")" >>"$tmp"
    done < <(grep -E '^deb [^[]*debian' /etc/apt/sources.list | grep -v '^deb-src' || true)
  fi
  if [ ! -s "$tmp" ]; then
    rm -f "$tmp"
    echo "build-windows: no Debian source list found to add a deb-src entry for" >&2
    exit 1
  fi
  "${sudo_cmd[@]}" install -m 0644 "$tmp" "$list"
  rm -f "$tmp"
  "${sudo_cmd[@]}" apt-get update -o DPkg::Lock::Timeout=600
}

src_version() {
  apt-cache showsrc "$1" | awk '/^Version:/ { print $2; exit }'
}

# Qt's configure flags; the cache's key is made from them, the toolchain file and the compiler.
qt_flags=(
  -xplatform win32-g++ -qt-host-path /usr -release -static -static-runtime
  -no-opengl -no-dbus -no-icu -no-zstd -no-feature-sql -no-feature-network
  -no-feature-printsupport -no-feature-tabletevent -nomake examples -nomake tests
)

build_qt() {
  local base_version charts_version key prefix
  base_version="$(src_version qt6-base)"
  charts_version="$(src_version qt6-charts)"
  key="$( {
    printf '%s\n' "${qt_flags[@]}" "$charts_version"
    cat "$toolchain"
    "$triple-g++-posix" --version | head -1
  } | sha256sum | cut -c1-12)"
  prefix="$cache/qt-${base_version%%+*}-$key"
  qt_prefix="$prefix"
  if [ -f "$prefix/.complete" ]; then
    log "static Qt from the cache: $prefix"
    return
  fi
  log "building the static Qt (qt6-base $base_version, qt6-charts $charts_version) into $prefix"
  local work="$cache/work-$key"
  rm -rf "$work" "$prefix.partial"
  mkdir -p "$work"
  local started=$SECONDS
  (cd "$work" && apt-get source --download-only -qq qt6-base qt6-charts \
    && for dsc in *.dsc; do dpkg-source --no-check -x "$dsc" >/dev/null; done)
  local base_src charts_src
  base_src="$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)"
  charts_src="$(find "$work" -maxdepth 1 -type d -name 'qt6-charts-*' | head -1)"
  log "sources unpacked in $((SECONDS - started)) s"

  mkdir -p "$work/base-build"
  (cd "$work/base-build" && "$base_src/configure" -prefix "$prefix.partial" "${qt_flags[@]}" \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >"$work/base-configure.log" 2>&1) \
    || { tail -40 "$work/base-configure.log" >&2; exit 1; }
  cmake --build "$work/base-build" --parallel "$jobs" >"$work/base-build.log" 2>&1 \
    || { tail -40 "$work/base-build.log" >&2; exit 1; }
  cmake --install "$work/base-build" >/dev/null
  log "qtbase built in $((SECONDS - started)) s"

  mkdir -p "$work/charts-build"
  (cd "$work/charts-build" && "$prefix.partial/bin/qt-configure-module" "$charts_src" \
    -- -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >"$work/charts-configure.log" 2>&1) \
    || { tail -40 "$work/charts-configure.log" >&2; exit 1; }
  cmake --build "$work/charts-build" --parallel "$jobs" >"$work/charts-build.log" 2>&1 \
    || { tail -40 "$work/charts-build.log" >&2; exit 1; }
  cmake --install "$work/charts-build" >/dev/null
  log "qtcharts built, $((SECONDS - started)) s in all"

  touch "$prefix.partial/.complete"
  rm -rf "$prefix"
  mv "$prefix.partial" "$prefix"
  rm -rf "$work"
}

install_packages
ensure_deb_src
mkdir -p "$cache"
qt_prefix=
build_qt
[ "$qt_only" -eq 1 ] && exit 0

# Morvik itself, with the cached Qt. ccache, where installed, is shared with the Linux builds.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$here")}" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$qt_prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_TESTING="$testing" "${launcher[@]}" "${extra[@]}" >/dev/null
cmake --build "$build" --parallel "$jobs"

# One exe that runs on any Windows: it may need no DLL but the system's own.
exe="$build/Morvik.exe"
system_dlls='^(kernel32|user32|gdi32|gdiplus|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|uuid|winmm|imm32|ws2_32|version|netapi32|userenv|uxtheme|dwmapi|shlwapi|setupapi|wtsapi32|d3d11|d3d9|d3d12|dxgi|dxguid|dwrite|d2d1|authz|mpr|msvcrt|ntdll|bcrypt|crypt32|secur32|rpcrt4|shcore|api-ms-win-[a-z0-9-]+)\.dll$'
imports="$("$triple-objdump" -p "$exe" | awk '/DLL Name:/ { print tolower($3) }' | sort -u)"
foreign="$(grep -Ev "$system_dlls" <<<"$imports" || true)"
if [ -n "$foreign" ]; then
  echo "build-windows: Morvik.exe needs DLLs that Windows does not bring: $foreign" >&2
  exit 1
fi

version="$(sed -n 's/^project(Morvik VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
zip_path="$build/Morvik-$version-windows-x64.zip"
staging="$build/zip"
rm -rf "$staging" "$build"/Morvik-*-windows-x64.zip
mkdir -p "$staging/Morvik"
cp "$exe" "$staging/Morvik/"
cp "$here/app/MorvikRM.txt" "$staging/Morvik/"
cp "$here/LICENSE" "$staging/Morvik/LICENSE.txt"
(cd "$staging" && zip -qrX "$zip_path" Morvik)
rm -rf "$staging"
log "built $exe ($(du -h "$exe" | cut -f1)) and $zip_path"
