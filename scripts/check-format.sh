#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what clang-format (.clang-format) makes
# of it, and names the files. With --fix, formats them in place instead.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
if ! command -v clang-format >/dev/null 2>&1; then
  echo "check-format: clang-format is missing (scripts/setup.sh installs it)" >&2
  exit 2
fi
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i --style=file -- "${files[@]}"
  exit 0
fi
if ! report="$(clang-format --dry-run --Werror --style=file -- "${files[@]}" 2>&1)"; then
  grep -o '^[^:]*\.\(cpp\|h\):' <<<"$report" | sort -u | sed 's/:$//; s/^/not formatted: /' >&2
  echo "check-format: run scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "check-format: all ${#files[@]} files formatted"
