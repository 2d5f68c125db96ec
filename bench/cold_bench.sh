#!/usr/bin/env bash
# Times cold counts of TREE on the disk it lies on, against gdu:
#   in RUNS rounds (5 by default), each program once a round, in an order that turns from
#   round to round, the kernel's caches dropped before each: count_bench --events with the
#   walkers the count chooses (auto), count_bench with each number --walkers= lists, gdu, and
#   the program itself counting TREE unattended (Morvik TREE /S, offscreen, from a copy of it
#   in a folder of its own, so that the saved list lands there);
#   then each one's median time and its median ratio to gdu in the same round, and what the
#   disk did meanwhile, from /sys/block/DEV/stat: the reads it completed, their mean size and wait,
#   and the mean number of requests in flight (the time they spent queued over the run's time).
# count_bench's figures must agree whatever the walkers.
# Needs root (dropping caches) and gdu (left out where missing). Other work on the disk
# during a run counts in its figures: run it on a quiet machine.
# Usage: bench/cold_bench.sh [--walkers=16,64] TREE [RUNS]  (BUILD: the build folder, build/ by default)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD:-$here/../build}"
bench="$build/bench/count_bench"
program="$build/Morvik"
fixed=()
while [ $# -gt 0 ]; do
  case "$1" in
    --walkers=*) IFS=, read -r -a fixed <<<"${1#--walkers=}" ;;
    *) break ;;
  esac
  shift
done
tree="${1:?usage: cold_bench.sh [--walkers=LIST] TREE [RUNS]}"
runs="${2:-5}"
tree="${tree%/}"
[ "$(id -u)" -eq 0 ] || { echo "cold_bench.sh: run it as root" >&2; exit 1; }
[ -x "$bench" ] && [ -x "$program" ] || { echo "cold_bench.sh: build $bench and $program first" >&2; exit 1; }

# The whole disk the tree lies on (a partition's figures are its disk's too).
device="$(basename "$(readlink -f "/sys/dev/block/$(mountpoint -d "$(stat -c %m "$tree")")")")"
[ -e "/sys/block/$device/stat" ] || device="$(basename "$(dirname "$(readlink -f "/sys/class/block/$device")")")"
[ -e "/sys/block/$device/stat" ] || { echo "cold_bench.sh: no disk found for $tree" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/Morvik"

names=(count_auto)
declare -A command=([count_auto]="$bench --events --walkers=auto $tree")
for n in "${fixed[@]}"; do
  names+=("count_$n")
  command[count_$n]="$bench --events --walkers=$n $tree"
done
names+=(morvik_S)
command[morvik_S]="env QT_QPA_PLATFORM=offscreen $work/Morvik $tree /S"
have_gdu=0
if command -v gdu >/dev/null; then
  have_gdu=1
  names+=(gdu)
  command[gdu]="gdu -n -p -c $tree"
fi

now_us() { echo "${EPOCHREALTIME/./}"; }
# Reads completed, 512-byte sectors read, milliseconds spent reading, milliseconds weighted by
# requests in flight.
disk_figures() { awk '{ print $1, $3, $4, $11 }' "/sys/block/$device/stat"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A times reads sizes waits inflight ratios outputs
for ((round = 0; round < runs; round++)); do
  declare -A this_round=()
  for ((k = 0; k < ${#names[@]}; k++)); do
    name="${names[$(((k + round) % ${#names[@]}))]}"
    sync
    echo 3 >/proc/sys/vm/drop_caches
    read -r r0 s0 t0 q0 < <(disk_figures)
    start=$(now_us)
    # shellcheck disable=SC2086 # the commands are words without blanks
    out="$(${command[$name]} 2>/dev/null)"
    end=$(now_us)
    read -r r1 s1 t1 q1 < <(disk_figures)
    this_round[$name]=$((end - start))
    times[$name]+="$((end - start)) "
    reads[$name]+="$((r1 - r0)) "
    sizes[$name]+="$(awk -v s=$((s1 - s0)) -v r=$((r1 - r0)) 'BEGIN { printf "%.1f", (r > 0) ? s / 2 / r : 0 }') "
    waits[$name]+="$(awk -v t=$((t1 - t0)) -v r=$((r1 - r0)) 'BEGIN { printf "%.3f", (r > 0) ? t / r : 0 }') "
    inflight[$name]+="$(awk -v q=$((q1 - q0)) -v us=$((end - start)) 'BEGIN { printf "%.2f", q * 1000 / us }') "
    if [[ $name == count_* ]]; then
      outputs[$name]="$out"
    elif [ "$name" = morvik_S ]; then
      rm -f -- "$out"  # the path of the list it saved
    fi
  done
  [ "$have_gdu" -eq 0 ] && continue
  for name in "${names[@]}"; do
    ratios[$name]+="$(awk -v a="${this_round[$name]}" -v b="${this_round[gdu]}" 'BEGIN { printf "%.4f", a / b }') "
  done
done

for name in "${names[@]}"; do
  [[ $name == count_* ]] || continue
  [ "${outputs[$name]}" = "${outputs[count_auto]}" ] ||
    { echo "cold_bench.sh: count_bench's figures differ with the number of walkers ($name)" >&2; exit 1; }
done

printf '%s on %s, caches dropped before each run, medians of %d rounds\n' "$tree" "$device" "$runs"
for name in "${names[@]}"; do
  printf '  %-11s %7.3f s  %5s x gdu  reads %7s of %6s KiB  wait %6s ms  in flight %6s\n' "$name" \
    "$(tr ' ' '\n' <<<"${times[$name]}" | grep . | median | awk '{ print $1 / 1e6 }')" \
    "$([ "$have_gdu" -eq 1 ] && tr ' ' '\n' <<<"${ratios[$name]}" | grep . | median || echo -)" \
    "$(tr ' ' '\n' <<<"${reads[$name]}" | grep . | median)" \
    "$(tr ' ' '\n' <<<"${sizes[$name]}" | grep . | median)" \
    "$(tr ' ' '\n' <<<"${waits[$name]}" | grep . | median)" \
    "$(tr ' ' '\n' <<<"${inflight[$name]}" | grep . | median)"
done
