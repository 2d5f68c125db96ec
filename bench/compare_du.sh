#!/usr/bin/env bash
# Compares count_bench with du over the same subfolders of TREE, in both measures:
#   1. checks count_bench's totals and file counts against find (%s for the length,
#      %b x 512 for the disk, directories left out, a file of several links once per subfolder);
#   2. times count_bench --events against du (du -sb for the length, du -sB1 for the
#      disk; both count a file of several links once) in RUNS paired runs, alternating which goes first, and prints the medians of the
#      times and of the per-pair ratios, both for count_bench's whole process and for its
#      walk alone (the time it reports, without starting the Qt application);
#   3. prints count_bench's peak RSS and the longest gaps between dispatches it saw.
# Subfolders are the non-hidden directories right below TREE; names must hold no tab or
# newline (the benchmark trees hold none).
# With --cold (as root), the kernel's caches are dropped before every timed run of either
# program instead of warmed once before all of them.
# MORVIK_COUNT_WALKERS (a number, or auto) fixes count_bench's walker threads per subfolder.
# Usage: bench/compare_du.sh [--cold] TREE [RUNS]      (COUNT_BENCH overrides the program's path)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${COUNT_BENCH:-$here/../build/bench/count_bench}"
cold=0
if [ "${1:-}" = "--cold" ]; then
  cold=1
  shift
fi
tree="${1:?usage: compare_du.sh [--cold] TREE [RUNS]}"
runs="${2:-7}"
tree="${tree%/}"

mapfile -d '' subs < <(find "$tree" -mindepth 1 -maxdepth 1 -type d ! -name '.*' -print0 | sort -z)
[ "${#subs[@]}" -gt 0 ] || { echo "no subfolders in $tree" >&2; exit 1; }

# The expected "NAME\tBYTES\tFILES" lines from find, in the bytewise order count_bench uses.
expected() {
  local field="$1" sub
  for sub in "${subs[@]}"; do
    find "$sub" ! -type d -printf "%D:%i %n $field\n" |
      awk -v name="${sub##*/}" -v scale="$([ "$field" = %b ] && echo 512 || echo 1)" \
        '$2 > 1 && seen[$1]++ { next } { total += $3 * scale; n++ } END { printf "%s\t%.0f\t%d\n", name, total, n }'
  done | LC_ALL=C sort
}

check() {
  local measure="$1" field="$2" differences
  if differences=$(diff <(expected "$field") <("$bench" --measure="$measure" "$tree" 2>/dev/null | LC_ALL=C sort)); then
    echo "totals ($measure): agree with find over ${#subs[@]} subfolders"
  else
    printf 'totals (%s): DIFFER from find (< find, > count_bench)\n%s\n' "$measure" "$differences" >&2
    exit 1
  fi
}

now_us() { echo "${EPOCHREALTIME/./}"; }

drop_caches() {
  sync
  echo 3 >/proc/sys/vm/drop_caches
}

# Wall time of one run of a command in microseconds; its stderr goes to $stderr_file.
timed() {
  local start end
  [ "$cold" -eq 0 ] || drop_caches
  start=$(now_us)
  "$@" >/dev/null 2>"$stderr_file"
  end=$(now_us)
  echo $((end - start))
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
seconds() { awk -v t="$1" 'BEGIN { printf "%.3f", t / 1e6 }'; }

# One paired run: count_bench --events and du, alternating which goes first. Appends the
# process times, count_bench's own elapsed time (listing and counting, without the start of
# the Qt application) and its longest dispatch gap to the arrays below.
paired_run() {
  local measure="$1" duflag="$2" first="$3" b d walk
  stderr_file="$(mktemp)"
  if [ "$first" = bench ]; then
    b=$(timed "$bench" --events --measure="$measure" "$tree")
    walk=$(awk '/^elapsed/ { printf "%.0f", $2 * 1e6 }' "$stderr_file")
    gaps+=("$(awk '/longest gap/ { print $5 }' "$stderr_file")")
    d=$(timed du "$duflag" -- "${subs[@]}")
  else
    d=$(timed du "$duflag" -- "${subs[@]}")
    b=$(timed "$bench" --events --measure="$measure" "$tree")
    walk=$(awk '/^elapsed/ { printf "%.0f", $2 * 1e6 }' "$stderr_file")
    gaps+=("$(awk '/longest gap/ { print $5 }' "$stderr_file")")
  fi
  rm -f "$stderr_file"
  bench_t+=("$b"); walk_t+=("$walk"); du_t+=("$d")
  ratios+=("$(ratio "$b" "$d")"); walk_ratios+=("$(ratio "$walk" "$d")")
}

compare() {
  local measure="$1" duflag="$2" i rss
  local bench_t=() walk_t=() du_t=() ratios=() walk_ratios=() gaps=()
  if [ "$cold" -eq 0 ]; then
    "$bench" --events --measure="$measure" "$tree" >/dev/null 2>&1   # warm the caches
    du "$duflag" -- "${subs[@]}" >/dev/null
  fi
  for ((i = 0; i < runs; i++)); do
    paired_run "$measure" "$duflag" "$([ $((i % 2)) -eq 0 ] && echo bench || echo du)"
  done
  rss=$("$bench" --events --peak-memory --measure="$measure" "$tree" 2>&1 >/dev/null | awk '/peak resident/ { print $3 }')
  printf '%s, %s caches (median of %d pairs)\n' "$measure" "$([ "$cold" -eq 1 ] && echo cold || echo warm)" "$runs"
  printf '  du %s %s s | count_bench --events: process %s s, ratio %.2f | walk alone %s s, ratio %.2f\n' \
    "$duflag" "$(seconds "$(printf '%s\n' "${du_t[@]}" | median)")" \
    "$(seconds "$(printf '%s\n' "${bench_t[@]}" | median)")" "$(printf '%s\n' "${ratios[@]}" | median)" \
    "$(seconds "$(printf '%s\n' "${walk_t[@]}" | median)")" "$(printf '%s\n' "${walk_ratios[@]}" | median)"
  printf '  peak RSS %s MiB | longest gap between dispatches: median %s ms, worst %s ms\n' "$rss" \
    "$(printf '%s\n' "${gaps[@]}" | median)" "$(printf '%s\n' "${gaps[@]}" | sort -g | tail -n 1)"
}

check file %s
check disk %b
compare file -sb
compare disk -sB1
