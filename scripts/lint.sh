#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the project's own sources with the compile commands of a
# build folder (build/ unless given; configured by scripts/setup.sh when it has none yet), in
# LINT_JOBS clang-tidy processes at once (2 unless set; ./test.sh sets the number of processors),
# four files to each. Any warning fails the run. Usage: scripts/lint.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
if [ ! -f "$build/compile_commands.json" ]; then
  "$here/scripts/setup.sh" "$build" -DBUILD_TESTING=ON
fi
if ! command -v clang-tidy >/dev/null 2>&1; then
  echo "lint: clang-tidy is missing (scripts/setup.sh installs it)" >&2
  exit 2
fi
cd "$here"
# clang-tidy falls back to its defaults when the configuration does not parse: refuse that.
if config_errors="$(clang-tidy --dump-config 2>&1 >/dev/null)" && [ -n "$config_errors" ]; then
  echo "lint: .clang-tidy does not parse: $config_errors" >&2
  exit 2
fi
# The sources the build compiles (CMake writes absolute paths), less what it generates (moc).
mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
  grep "^$here/" | grep -v "^$(cd "$build" && pwd)/" | sort -u)
if [ "${#files[@]}" -eq 0 ]; then
  echo "lint: no sources in $build/compile_commands.json" >&2
  exit 2
fi
started=$SECONDS
if ! printf '%s\0' "${files[@]}" | xargs -0 -n4 -P"${LINT_JOBS:-2}" clang-tidy -p "$build" --quiet --warnings-as-errors='*'; then
  echo "lint: clang-tidy found problems (above)" >&2
  exit 1
fi
echo "lint: ${#files[@]} files clean in $((SECONDS - started)) s"
