#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing, then configures and
# builds. Usage: scripts/setup.sh [BUILD_DIR] [extra cmake args...]
# The packages of the tests and the lint check are left out when the arguments hold
# -DBUILD_TESTING=OFF (./run.sh builds the program alone). MORVIK_BUILD_TARGETS, where set,
# names the only targets built (./test.sh --tsan builds the walks' tests alone).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
shift || true

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6dbus6
  # The history's chart; Debian's charts package does not bring the OpenGL development
  # files its CMake package looks for.
  qt6-charts-dev libqt6opengl6-dev
  libglib2.0-dev libxcb1-dev libicu-dev shared-mime-info
  fonts-ipafont-gothic
  # The window's font where installed, and Qt's own texts in Japanese.
  fonts-noto-cjk qt6-translations-l10n
)
testing=1
for arg in "$@"; do
  if [ "$arg" = "-DBUILD_TESTING=OFF" ]; then testing=0; fi
done
if [ "$testing" -eq 1 ]; then
  packages+=(libgtest-dev libgmock-dev clang-tidy clang-format)
  # The file-list tests read times in the Europe/Berlin zone.
  packages+=(tzdata)
  # The checks of the installed files and of the Debian package.
  packages+=(desktop-file-utils appstream groff-base man-db file dpkg-dev lintian)
  # systemd-analyze checks the nightly units (nothing is started by installing it).
  packages+=(systemd)
  # The regional settings the tests run under.
  packages+=(locales)
  # Faults injected into system calls (a file system without rename-without-replacing).
  packages+=(strace)
  # The countdown's test on a real X server under a real window manager.
  packages+=(xvfb openbox xdotool)
  # The report viewer read through an accessibility bus of the test's own by an AT-SPI client.
  packages+=(at-spi2-core dbus-daemon python3-gi gir1.2-atspi-2.0)
  # The modelled spinning disk of the cold-count benchmark.
  packages+=(libfuse3-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The locales whose separators and formats the tests compare, made where they are missing.
if [ "$testing" -eq 1 ]; then
  for name in ja_JP en_US de_DE fr_FR; do
    if ! locale -a 2>/dev/null | grep -qix "$name.utf-\?8"; then
      echo "Generating the locale $name.UTF-8"
      sudo_cmd=()
      [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
      "${sudo_cmd[@]}" localedef -i "$name" -f UTF-8 "$name.UTF-8"
    fi
  done
fi

# ccache, where installed, shares compiled objects between build folders and worktrees.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$here")}" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" "$@"
targets=()
for target in ${MORVIK_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
