#!/usr/bin/env bash
# Times count_bench against the floor (count_floor: only the system calls a count needs, its
# threads sharing the whole tree) and against gdu, on TREE as it is (warm: read once before),
# pinned to 1, 2, 4, 8 and all processors in turn (or the counts --procs names):
#   for each count N, RUNS paired rounds (7 by default) with every program pinned (taskset) to
#   the same N processors, in an order that turns from round to round: count_bench --events on
#   disk with the walkers it chooses, count_floor --threads=N, and gdu; then the medians of the
#   walk times (count_bench's and the floor's own elapsed figures, without the start of the
#   process) and of the per-round ratios count_bench / floor (walks) and count_bench / gdu
#   (whole processes), and count_bench's and the floor's CPU time (user + system).
# The figures of count_bench and the floor must agree.
# Usage: bench/floor_ratio.sh [--procs=1,2,4,8,15] [--first-cpu=K] TREE [RUNS]   (BUILD: the build folder)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD:-$here/../build}"
bench="$build/bench/count_bench"
floor="$build/bench/count_floor"
procs="1,2,4,8,$(nproc)" first=0
while [ $# -gt 0 ]; do
  case "$1" in
    --procs=*) procs="${1#--procs=}" ;;
    --first-cpu=*) first="${1#--first-cpu=}" ;;
    *) break ;;
  esac
  shift
done
tree="${1:?usage: floor_ratio.sh [--procs=LIST] [--first-cpu=K] TREE [RUNS]}"
runs="${2:-7}"
tree="${tree%/}"
for program in "$bench" "$floor"; do
  [ -x "$program" ] || { echo "floor_ratio.sh: build $program first" >&2; exit 1; }
done
have_gdu=0
command -v gdu >/dev/null && have_gdu=1

err="$(mktemp)"
trap 'rm -f "$err"' EXIT
now_us() { echo "${EPOCHREALTIME/./}"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
list_median() { printf '%s\n' "$@" | median; }
elapsed_us() { awk '/^elapsed/ { printf "%.0f", $2 * 1e6 }' "$err"; }
# Wall time of the whole process in microseconds, then its CPU time (user + system) in ms.
timed() {
  local start end
  start=$(now_us)
  /usr/bin/time -f 'cpu %U %S' "$@" >/dev/null 2>"$err"
  end=$(now_us)
  echo "$((end - start)) $(awk '/^cpu/ { printf "%.0f", ($2 + $3) * 1000 }' "$err")"
}

if ! diff <("$floor" --threads=4 "$tree" 2>/dev/null) <("$bench" "$tree" 2>/dev/null) >/dev/null; then
  echo "floor_ratio.sh: count_bench's figures differ from the floor's" >&2
  exit 1
fi
"$floor" --threads="$(nproc)" "$tree" >/dev/null 2>&1   # warm the caches
[ "$have_gdu" -eq 0 ] || gdu -n -p -c "$tree" >/dev/null 2>&1

printf '%s, warm, medians of %d rounds (load average %s)\n' "$tree" "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)"
IFS=, read -r -a counts <<<"$procs"
for n in "${counts[@]}"; do
  cpus="$first-$((first + n - 1))"
  pin=(taskset -c "$cpus")
  walk_b=() walk_f=() proc_b=() proc_g=() r_floor=() r_gdu=() cpu_b=() cpu_f=()
  for ((round = 0; round < runs; round++)); do
    for ((k = 0; k < 3; k++)); do
      case $(((k + round) % 3)) in
        0)
          read -r b cpub < <(timed "${pin[@]}" "$bench" --events "$tree")
          wb=$(elapsed_us) ;;
        1)
          read -r f cpuf < <(timed "${pin[@]}" "$floor" --threads="$n" "$tree")
          wf=$(elapsed_us) ;;
        2)
          g=0
          [ "$have_gdu" -eq 0 ] || read -r g _ < <(timed "${pin[@]}" gdu -n -p -c "$tree") ;;
      esac
    done
    walk_b+=("$wb"); walk_f+=("$wf"); proc_b+=("$b"); proc_g+=("$g"); cpu_b+=("$cpub"); cpu_f+=("$cpuf")
    r_floor+=("$(ratio "$wb" "$wf")")
    [ "$have_gdu" -eq 0 ] || r_gdu+=("$(ratio "$b" "$g")")
  done
  printf '  %2d processors (%s): count %.3f s, floor %.3f s, %.2f x floor | CPU %d ms against %d ms | process %.3f s, gdu %s, %s x gdu\n' \
    "$n" "$cpus" "$(list_median "${walk_b[@]}" | awk '{ print $1 / 1e6 }')" \
    "$(list_median "${walk_f[@]}" | awk '{ print $1 / 1e6 }')" "$(list_median "${r_floor[@]}")" \
    "$(list_median "${cpu_b[@]}")" "$(list_median "${cpu_f[@]}")" \
    "$(list_median "${proc_b[@]}" | awk '{ print $1 / 1e6 }')" \
    "$([ "$have_gdu" -eq 1 ] && list_median "${proc_g[@]}" | awk '{ printf "%.3f s", $1 / 1e6 }' || echo -)" \
    "$([ "$have_gdu" -eq 1 ] && printf '%.2f' "$(list_median "${r_gdu[@]}")" || echo -)"
done
