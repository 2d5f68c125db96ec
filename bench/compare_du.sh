#!/usr/bin/env bash
# Compares count_bench with du over the same subfolders of TREE, in both measures:
#   1. checks count_bench's totals and file counts against find (%s for the length,
#      %b x 512 for the disk, directories left out);
#   2. times count_bench --events against du -l (du -slb for the length, du -slB1 for the
#      disk) in RUNS paired runs, alternating which goes first, and prints the medians of the
#      times and of the per-pair ratios;
#   3. prints count_bench's peak RSS and the longest gap between dispatches it saw.
# Subfolders are the non-hidden directories right below TREE; names must hold no tab or
# newline (the benchmark trees hold none).
# Usage: bench/compare_du.sh TREE [RUNS]      (COUNT_BENCH overrides the program's path)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${COUNT_BENCH:-$here/../build/bench/count_bench}"
tree="${1:?usage: compare_du.sh TREE [RUNS]}"
runs="${2:-7}"
tree="${tree%/}"

mapfile -d '' subs < <(find "$tree" -mindepth 1 -maxdepth 1 -type d ! -name '.*' -print0 | sort -z)
[ "${#subs[@]}" -gt 0 ] || { echo "no subfolders in $tree" >&2; exit 1; }

# The expected "NAME\tBYTES\tFILES" lines from find, in the bytewise order count_bench uses.
expected() {
  local field="$1" sub
  for sub in "${subs[@]}"; do
    find "$sub" ! -type d -printf "$field\n" |
      awk -v name="${sub##*/}" -v scale="$([ "$field" = %b ] && echo 512 || echo 1)" \
        '{ total += $1 * scale; n++ } END { printf "%s\t%.0f\t%d\n", name, total, n }'
  done | LC_ALL=C sort
}

check() {
  local measure="$1" field="$2"
  if diff <(expected "$field") <("$bench" --measure="$measure" "$tree" 2>/dev/null | LC_ALL=C sort) >/dev/null; then
    echo "totals ($measure): agree with find over ${#subs[@]} subfolders"
  else
    echo "totals ($measure): DIFFER from find" >&2
    diff <(expected "$field") <("$bench" --measure="$measure" "$tree" 2>/dev/null | LC_ALL=C sort) >&2 || true
    exit 1
  fi
}

now_us() { echo "${EPOCHREALTIME/./}"; }

# Wall time of one run in microseconds; the command's stderr goes to $gapfile when given.
timed() {
  local start end
  start=$(now_us)
  "$@" >/dev/null 2>>"${gapfile:-/dev/null}"
  end=$(now_us)
  echo $((end - start))
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

compare() {
  local measure="$1" duflag="$2" i b d bench_t=() du_t=() ratios=()
  gapfile="$(mktemp)"
  "$bench" --events --measure="$measure" "$tree" >/dev/null 2>&1   # warm the caches
  du "$duflag" -- "${subs[@]}" >/dev/null
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      b=$(timed "$bench" --events --measure="$measure" "$tree")
      d=$(gapfile= timed du "$duflag" -- "${subs[@]}")
    else
      d=$(gapfile= timed du "$duflag" -- "${subs[@]}")
      b=$(timed "$bench" --events --measure="$measure" "$tree")
    fi
    bench_t+=("$b"); du_t+=("$d")
    ratios+=("$(awk -v b="$b" -v d="$d" 'BEGIN { printf "%.4f", b / d }')")
  done
  local mb md mr gap rss
  mb=$(printf '%s\n' "${bench_t[@]}" | median)
  md=$(printf '%s\n' "${du_t[@]}" | median)
  mr=$(printf '%s\n' "${ratios[@]}" | median)
  gap=$(awk '/longest gap/ { if ($5 > m) m = $5 } END { print m }' "$gapfile")
  rm -f "$gapfile"
  rss=$(/usr/bin/time -f %M "$bench" --events --measure="$measure" "$tree" 2>&1 >/dev/null | tail -n 1)
  printf '%-5s du %s: %.3f s   count_bench --events: %.3f s   ratio %.2f (median of %d pairs)\n' \
    "$measure" "$duflag" "$(awk -v t="$md" 'BEGIN { print t / 1e6 }')" \
    "$(awk -v t="$mb" 'BEGIN { print t / 1e6 }')" "$mr" "$runs"
  printf '      peak RSS %.1f MiB   longest gap between dispatches %s ms\n' \
    "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$gap"
}

check file %s
check disk %b
compare file -slb
compare disk -slB1
