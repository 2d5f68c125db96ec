#!/usr/bin/env bash
# Sets up, builds and runs every test, then the lint check (scripts/lint.sh), which fails the
# run on any warning. With --asan, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ and runs the suite there (the lint check, the same sources, is left out).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/build"
extra=(-DBUILD_TESTING=ON)
asan=0
if [ "${1:-}" = "--asan" ]; then
  asan=1
  build="$here/build-asan"
  extra+=(-DMORVIK_SANITIZE=ON)
fi
"$here/scripts/setup.sh" "$build" "${extra[@]}"
(
  export QT_QPA_PLATFORM=offscreen
  cd "$build"
  ctest --output-on-failure -j"$(nproc)"
)
if [ "$asan" -eq 0 ]; then
  "$here/scripts/lint.sh" "$build"
fi
