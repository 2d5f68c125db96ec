#!/usr/bin/env bash
# Sets up, builds and runs every test (those labelled "desktop" three times over), then the
# format check and the lint (clang-tidy), each of which fails the run. With --asan, builds
# with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs the suite there
# (no format or lint: the sources are the same). With --tsan, builds with ThreadSanitizer in
# build-tsan/ and runs the walks' tests there.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/build"
extra=(-DBUILD_TESTING=ON)
if [ "${1:-}" = "--asan" ]; then
  build="$here/build-asan"
  extra+=(-DMORVIK_SANITIZE=ON)
  export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
elif [ "${1:-}" = "--tsan" ]; then
  build="$here/build-tsan"
  extra+=(-DMORVIK_TSAN=ON)
  export TSAN_OPTIONS="halt_on_error=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
fi
if [ "${1:-}" = "--tsan" ]; then
  # The walks' tests are all in one program: the rest is not built under ThreadSanitizer.
  MORVIK_BUILD_TARGETS=measure_test "$here/scripts/setup.sh" "$build" "${extra[@]}"
  cd "$build"
  ctest --output-on-failure -j"$(nproc)" -R '^(CountFolderTest|PartialCountTest|FolderTreeTest|WalkTest|Walks/StopTest|Depths/RemovedFolderTest)\.'
  exit 0
fi
"$here/scripts/setup.sh" "$build" "${extra[@]}"
(
  export QT_QPA_PLATFORM=offscreen
  cd "$build"
  ctest --output-on-failure -j"$(nproc)" -LE desktop
  # The tests on a real X server depend on another process's timing: three runs in a row.
  ctest --output-on-failure -L desktop --repeat until-fail:3
)
if [ "${1:-}" != "--asan" ]; then
  "$here/scripts/check-format.sh"
  LINT_JOBS="$(nproc)" "$here/scripts/lint.sh" "$build"
fi
