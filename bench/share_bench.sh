#!/usr/bin/env bash
# Times counts on a share whose every request waits (bench/latency_fs: a FUSE pass-through
# that answers each request a set time after it came, however many wait at once):
#   1. makes bench/make_trees.py's rows8x40 tree in memory (8 subfolders of 40 folders of 40
#      files), unless TREE names another folder to serve;
#   2. in RUNS rounds (5 by default), each program once a round in an order that turns from
#      round to round, each on a share mounted afresh (the kernel keeps nothing of it from the
#      run before): du -slB1, gdu, ncdu, count_bench on disk with the walkers the count chooses
#      (auto), the same keeping each row's tree as the window's count pass does (--keep-trees),
#      and the floor (count_floor) with 16, 64 and 256 threads sharing the whole tree and with
#      64 threads one subfolder at a time (--rows);
#   3. prints each one's median time, its median ratios to du, gdu and the 64-thread floor in
#      the same round, and the median of the most requests the share had waiting at once;
#      count_bench's figures must agree with the floor's.
# --cpus=LIST runs every counting program pinned to those processors (taskset), the share's
# server left free, as another machine's would be. Needs root (FUSE mounts, /dev/fuse) and
# libfuse3; gdu and ncdu are left out where missing.
# Usage: bench/share_bench.sh [--delay-us=N] [--cpus=LIST] [TREE] [RUNS]   (BUILD: the build folder)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD:-$here/../build}"
server="$build/bench/latency_fs"
bench="$build/bench/count_bench"
floor="$build/bench/count_floor"
delay=500 pin=()
while [ $# -gt 0 ]; do
  case "$1" in
    --delay-us=*) delay="${1#--delay-us=}" ;;
    --cpus=*) pin=(taskset -c "${1#--cpus=}") ;;
    *) break ;;
  esac
  shift
done
source_tree="${1:-}"
runs="${2:-5}"
[ "$(id -u)" -eq 0 ] || { echo "share_bench.sh: run it as root (FUSE mounts)" >&2; exit 1; }
[ -c /dev/fuse ] || { echo "share_bench.sh: no /dev/fuse" >&2; exit 1; }
for program in "$server" "$bench" "$floor"; do
  [ -x "$program" ] || { echo "share_bench.sh: build $program first" >&2; exit 1; }
done

work="$(mktemp -d /dev/shm/morvik-share.XXXXXX)"
mnt="$work/mnt" server_pid=""
mkdir "$mnt"
unmount() {
  if mountpoint -q "$mnt"; then umount "$mnt"; fi
  if [ -n "$server_pid" ]; then wait "$server_pid" || true; fi
  server_pid=""
}
cleanup() {
  unmount
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "$source_tree" ]; then
  python3 "$here/make_trees.py" "$work" rows8x40 >/dev/null
  source_tree="$work/rows8x40"
fi
source_tree="$(cd "$source_tree" && pwd)"

mount_share() {
  "$server" --delay-us="$delay" "$source_tree" "$mnt" -f -o ro,clone_fd,max_threads=16 \
    2>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 200); do mountpoint -q "$mnt" && return 0; sleep 0.02; done
  cat "$work/server.log" >&2
  exit 1
}
most_in_flight() { awk '/most in flight/ { print $NF }' "$work/server.log"; }

mapfile -t subs < <(find "$source_tree" -mindepth 1 -maxdepth 1 -type d ! -name '.*' -printf '%f\n' | LC_ALL=C sort)
shared_subs=()
for sub in "${subs[@]}"; do shared_subs+=("$mnt/$sub"); done

names=(du count_auto count_trees floor_16 floor_64 floor_256 floor_64_rows)
declare -A command=(
  [du]="du -slB1 -- ${shared_subs[*]}"
  [count_auto]="$bench --walkers=auto $mnt"
  [count_trees]="$bench --walkers=auto --keep-trees $mnt"
  [floor_16]="$floor --threads=16 $mnt"
  [floor_64]="$floor --threads=64 $mnt"
  [floor_256]="$floor --threads=256 $mnt"
  [floor_64_rows]="$floor --threads=64 --rows $mnt"
)
if command -v gdu >/dev/null; then names+=(gdu); command[gdu]="gdu -n -p -c $mnt"; fi
if command -v ncdu >/dev/null; then names+=(ncdu); command[ncdu]="ncdu -0 -x -o /dev/null $mnt"; fi

now_us() { echo "${EPOCHREALTIME/./}"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
list_median() { tr ' ' '\n' <<<"$1" | grep . | median; }

declare -A times flights to_du to_gdu to_floor outputs
for ((round = 0; round < runs; round++)); do
  declare -A this_round=()
  for ((k = 0; k < ${#names[@]}; k++)); do
    name="${names[$(((k + round) % ${#names[@]}))]}"
    mount_share
    start=$(now_us)
    # shellcheck disable=SC2086 # the commands are words without blanks
    out="$("${pin[@]}" ${command[$name]} 2>/dev/null)"
    end=$(now_us)
    unmount
    this_round[$name]=$((end - start))
    times[$name]+="$((end - start)) "
    flights[$name]+="$(most_in_flight) "
    [[ $name == count_* || $name == floor_* ]] && outputs[$name]="$out"
  done
  for name in "${names[@]}"; do
    to_du[$name]+="$(ratio "${this_round[$name]}" "${this_round[du]}") "
    to_floor[$name]+="$(ratio "${this_round[$name]}" "${this_round[floor_64]}") "
    if [ -n "${this_round[gdu]:-}" ]; then to_gdu[$name]+="$(ratio "${this_round[$name]}" "${this_round[gdu]}") "; fi
  done
done

for name in count_auto count_trees; do
  [ "${outputs[$name]}" = "${outputs[floor_64]}" ] ||
    { echo "share_bench.sh: $name's figures differ from the floor's" >&2; exit 1; }
done

printf '%d files in %d subfolders on a share answering each request after %d us, mounted afresh for each run%s; medians of %d rounds\n' \
  "$(find "$source_tree" -type f | wc -l)" "${#subs[@]}" "$delay" \
  "$([ "${#pin[@]}" -eq 0 ] && echo "" || echo ", counts on processors ${pin[2]}")" "$runs"
for name in "${names[@]}"; do
  printf '  %-14s %7.3f s  %6.2f x du  %6s x gdu  %6.2f x floor_64  most in flight %5s\n' "$name" \
    "$(list_median "${times[$name]}" | awk '{ print $1 / 1e6 }')" "$(list_median "${to_du[$name]}")" \
    "$([ -n "${to_gdu[$name]:-}" ] && printf '%.2f' "$(list_median "${to_gdu[$name]}")" || echo -)" \
    "$(list_median "${to_floor[$name]}")" "$(list_median "${flights[$name]}")"
done
