#!/usr/bin/env bash
# Times cold counts on a modelled spinning disk (bench/seeking_disk: one head, a seek and half
# a turn for every read that does not follow the last, the nearest waiting read served first,
# or with --fifo the first that came):
#   1. makes an ext4 file system in memory and fills it with one of bench/make_trees.py's
#      trees (files20k unless --tree names wide20k or another) at memory speed;
#   2. serves that image through seeking_disk, puts a loop device over it (direct I/O, so
#      every read of the file system reaches the head), marks the device rotational as a
#      spinning disk's is, and mounts it read-only;
#   3. in RUNS rounds (3 by default), each program once a round, in an order that turns from
#      round to round, the kernel's caches dropped before each: du -slB1, gdu, ncdu, and
#      count_bench on disk with the walkers the count chooses (auto), one, and sixteen;
#   4. prints each one's median time, its median ratio to du in the same round, and the
#      reads and seeks the head served for it; count_bench's figures must agree whatever the
#      walkers.
# --before=COUNT_BENCH times another build's count_bench (auto) in the same rounds, as
# count_before, to compare a change with the count before it on the same layout.
# Needs root (loop devices, mounts, dropping caches), libfuse3 and, for the peers, gdu and ncdu
# (left out where missing).
# Usage: bench/seeking_disk.sh [--fifo] [--tree=NAME] [--before=COUNT_BENCH] [RUNS]  (BUILD: the build folder, build/ by default)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD:-$here/../build}"
server="$build/bench/seeking_disk"
bench="$build/bench/count_bench"
model=() tree_name=files20k before=""
while [ $# -gt 0 ]; do
  case "$1" in
    --fifo) model=(--fifo) ;;
    --tree=*) tree_name="${1#--tree=}" ;;
    --before=*) before="${1#--before=}" ;;
    *) break ;;
  esac
  shift
done
runs="${1:-3}"
[ "$(id -u)" -eq 0 ] || { echo "seeking_disk.sh: run it as root" >&2; exit 1; }
[ -x "$server" ] && [ -x "$bench" ] || { echo "seeking_disk.sh: build $server and $bench first" >&2; exit 1; }

work="$(mktemp -d /dev/shm/morvik-seeking.XXXXXX)"
image="$work/image" fuse="$work/fuse" mnt="$work/mnt" loop="" server_pid=""
mkdir "$fuse" "$mnt"
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  [ -z "$loop" ] || losetup -d "$loop"
  mountpoint -q "$fuse" && umount "$fuse"
  [ -z "$server_pid" ] || wait "$server_pid" || true
  rm -rf "$work"
}
trap cleanup EXIT

truncate -s 1G "$image"
mkfs.ext4 -q -F "$image"
mount -o loop "$image" "$mnt"
python3 "$here/make_trees.py" "$mnt" "$tree_name"
umount "$mnt"

"$server" "${model[@]}" "$image" "$fuse" -f 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do [ -e "$fuse/stats" ] && break; sleep 0.1; done
[ -e "$fuse/stats" ] || { cat "$work/server.log" >&2; exit 1; }
loop="$(losetup -f --show --direct-io=on "$fuse/disk")"
echo 1 >"/sys/block/${loop#/dev/}/queue/rotational"
mount -o ro,noatime "$loop" "$mnt"
tree="$mnt/$tree_name"
mapfile -d '' subs < <(find "$tree" -mindepth 1 -maxdepth 1 -type d -print0 | sort -z)

names=(du count_auto count_1 count_16)
declare -A command=(
  [du]="du -slB1 -- ${subs[*]}"
  [count_auto]="$bench --walkers=auto $tree"
  [count_1]="$bench --walkers=1 $tree"
  [count_16]="$bench --walkers=16 $tree"
)
if [ -n "$before" ]; then names+=(count_before); command[count_before]="$before --walkers=auto $tree"; fi
if command -v gdu >/dev/null; then names+=(gdu); command[gdu]="gdu -n -p -c $tree"; fi
if command -v ncdu >/dev/null; then names+=(ncdu); command[ncdu]="ncdu -0 -x -o /dev/null $tree"; fi

now_us() { echo "${EPOCHREALTIME/./}"; }
head_figures() { cat "$fuse/stats"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A times reads seeks ratios outputs
for ((round = 0; round < runs; round++)); do
  declare -A this_round=()
  for ((k = 0; k < ${#names[@]}; k++)); do
    name="${names[$(((k + round) % ${#names[@]}))]}"
    sync
    echo 3 >/proc/sys/vm/drop_caches
    read -r r0 s0 _ < <(head_figures)
    start=$(now_us)
    # shellcheck disable=SC2086 # the commands are words without blanks
    out="$(${command[$name]} 2>/dev/null)"
    end=$(now_us)
    read -r r1 s1 _ < <(head_figures)
    this_round[$name]=$((end - start))
    times[$name]+="$((end - start)) "
    reads[$name]+="$((r1 - r0)) "
    seeks[$name]+="$((s1 - s0)) "
    [[ $name == count_* ]] && outputs[$name]="$out"
  done
  for name in "${names[@]}"; do
    ratios[$name]+="$(awk -v a="${this_round[$name]}" -v b="${this_round[du]}" 'BEGIN { printf "%.4f", a / b }') "
  done
done

[ "${outputs[count_auto]}" = "${outputs[count_1]}" ] && [ "${outputs[count_1]}" = "${outputs[count_16]}" ] ||
  { echo "seeking_disk.sh: count_bench's figures differ with the number of walkers" >&2; exit 1; }

printf '%d files in %d subfolders on a modelled 7200 rpm disk (%s), caches dropped before each run, medians of %d rounds\n' \
  "$(find "$tree" -type f | wc -l)" "${#subs[@]}" "$([ "${#model[@]}" -eq 0 ] && echo "nearest read first" || echo "first come first served")" "$runs"
for name in "${names[@]}"; do
  printf '  %-11s %7.3f s  %5.2f x du  reads %6s  seeks %6s\n' "$name" \
    "$(tr ' ' '\n' <<<"${times[$name]}" | grep . | median | awk '{ print $1 / 1e6 }')" \
    "$(tr ' ' '\n' <<<"${ratios[$name]}" | grep . | median)" \
    "$(tr ' ' '\n' <<<"${reads[$name]}" | grep . | median)" \
    "$(tr ' ' '\n' <<<"${seeks[$name]}" | grep . | median)"
done
