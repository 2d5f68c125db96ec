#!/usr/bin/env bash
# Sets up, builds and runs every test. With --asan, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs the suite there.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/build"
extra=(-DBUILD_TESTING=ON)
if [ "${1:-}" = "--asan" ]; then
  build="$here/build-asan"
  extra+=(-DMORVIK_SANITIZE=ON)
  export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi
"$here/scripts/setup.sh" "$build" "${extra[@]}"
(
  export QT_QPA_PLATFORM=offscreen
  cd "$build"
  ctest --output-on-failure -j"$(nproc)"
)
