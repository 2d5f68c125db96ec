#!/usr/bin/env bash
# Takes docs/screenshot.png: the main window after a count on disk of a small made-up tree,
# under a virtual display. Needs xvfb, xdotool, x11-apps (xwd) and netpbm; the program is
# copied into a scratch folder first, since the run saves its result list beside it.
# Usage: scripts/screenshot.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
# A fixed folder, so that the picture shows the same path each time.
scratch=/tmp/morvik-demo
if [ -e "$scratch" ]; then echo "$scratch exists already; remove it first" >&2; exit 1; fi
mkdir "$scratch"
server=""
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The tree: subfolders of a few sizes, a hidden one that gets no row.
tree="$scratch/user"
fill() { mkdir -p "$(dirname "$1")" && head -c "$2" /dev/zero >"$1"; }
fill "$tree/写真/2025/IMG_0001.jpg" 3400000
fill "$tree/写真/2025/IMG_0002.jpg" 2900000
fill "$tree/写真/2026/IMG_0107.jpg" 4100000
fill "$tree/音楽/album/01.flac" 23000000
fill "$tree/音楽/album/02.flac" 19500000
fill "$tree/documents/report.odt" 48000
fill "$tree/documents/budget.ods" 21000
fill "$tree/projects/morvik/main.cpp" 2100
fill "$tree/projects/morvik/build/Morvik" 1900000
fill "$tree/backup/2026-12.tar" 160000000
fill "$tree/.cache/thumbnails/a.png" 4000

mkdir "$scratch/bin"
cp "$build/Morvik" "$build/MorvikRM.txt" "$scratch/bin/"

# An X server on a display it finds free itself (-displayfd), so no other server's is taken.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
read -r -t 30 -u "$display_fd" number || { echo "screenshot: no X server could be started" >&2; exit 1; }
exec {display_fd}>&-
export DISPLAY=":$number"
for _ in $(seq 300); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "screenshot: the X server on $DISPLAY does not answer" >&2; exit 1; }

LANG=C.UTF-8 "$scratch/bin/Morvik" "$tree" /S &
program=$!
main="$(xdotool search --sync --onlyvisible --name '^Morvik\(フォルダーの容量チェッカー\)$' | head -n 1)"
# The result list's viewer opens once the count is done; it lies over the main window.
viewer="$(xdotool search --sync --onlyvisible --name '^フォルダ・サイズ・チェック一覧' | head -n 1)"
xdotool windowunmap --sync "$viewer"
sleep 1
xwd -silent -id "$main" | xwdtopnm 2>/dev/null | pnmtopng >"$here/docs/screenshot.png"
echo "docs/screenshot.png: $(file -b "$here/docs/screenshot.png")"
