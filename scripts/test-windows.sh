#!/usr/bin/env bash
# The Windows build's tests under Wine, on an X server of their own (Xvfb) and in a Wine prefix
# of their own, in Japanese regional settings (code page 932):
#   - win_tests.exe (GoogleTest): the Win32 walks and the directory search against what find
#     says of a hostile tree (deep, long names, names ending in dots and blanks, Japanese
#     names, hidden folders, links), the command line's folders, the saved lists' encodings,
#     the shutdown countdown with a recorder in place of the shutdown;
#   - the real Morvik.exe: its window appears with its Japanese title, and "Morvik.exe FOLDER /S"
#     saves a whole result list beside the exe whose rows, file counts and sizes on disk are
#     find's; a click on a row and on the file list's button opens the file list; "/SE" with
#     the shutdown recorded in a file (MORVIK_SHUTDOWN_RECORD) counts down to one recorded
#     request, or to none when its focused button cancels it.
# Builds what is missing first (scripts/build-windows.sh --tests). Needs no display and no
# standard input. With --screenshot FILE, also saves a picture of the main window after the
# count. Exits non-zero when anything fails; the last line says how many checks passed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${MORVIK_WIN_BUILD:-$here/build-windows}"
screenshot=""
if [ "${1:-}" = "--screenshot" ]; then
  screenshot="$(realpath -m "$2")"
fi

"$here/scripts/build-windows.sh" --tests
# Wine takes its regional settings and code page from the locale.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64)"
scratch="$(mktemp -d /tmp/morvik-wine-XXXXXX)"
server=""
program=""
cleanup() {
  if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; fi
  # The prefix is the run's own: its server and whatever it still runs end with it.
  WINEPREFIX="$scratch/prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

passed=0
failed=0
check() {  # check NAME COMMAND...: one line per check
  local name="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "test-windows: ok   $name"
  else
    failed=$((failed + 1))
    echo "test-windows: FAIL $name" >&2
  fi
}

# Waits for COMMAND to succeed, at most SECONDS; the state is looked at every tenth of a second.
wait_for() {
  local seconds="$1"
  shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# An X server on a display it finds free itself (-displayfd), so no other server's is taken.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
read -r -t 30 -u "$display_fd" number || { echo "test-windows: no X server could be started" >&2; exit 1; }
exec {display_fd}>&-
export DISPLAY=":$number"
wait_for 30 xdpyinfo || { echo "test-windows: the X server on $DISPLAY does not answer" >&2; exit 1; }

export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
"$wine" wineboot -i >/dev/null 2>&1
/usr/lib/wine/wineserver -w

# The program's form of a Linux path under Wine's drive Z:, and the system's.
native() { printf 'Z:%s' "${1//\//\\}"; }

# The hostile tree.
tree="$scratch/tree"
fill() { mkdir -p "$(dirname "$1")" && head -c "$2" /dev/zero >"$1"; }
fill "$tree/写真/2025/IMG_0001.jpg" 3400000
fill "$tree/写真/2025/説明 (コピー).txt" 1
fill "$tree/写真/空/.keep" 0
deep="$tree/deep"
for level in $(seq -w 1 30); do deep="$deep/level-$level-$(printf 'x%.0s' $(seq 100))"; done
fill "$deep/bottom.txt" 4097
fill "$tree/long/$(printf 'n%.0s' $(seq 250)).txt" 10
fill "$tree/long/$(printf '長%.0s' $(seq 80))" 20
fill "$tree/ends/folder/in.txt" 1
fill "$tree/ends/folder./in.txt" 22
fill "$tree/ends/folder /in.txt" 333
fill "$tree/ends/dot." 4444
fill "$tree/ends/blank " 55555
fill "$tree/visible/.cache/thumb.png" 4000
fill "$tree/visible/plain" 12
fill "$tree/.hidden/secret" 999
fill "$tree/links/target.bin" 7000
ln -s target.bin "$tree/links/to-file"
ln -s ../写真 "$tree/links/to-folder"
ln -s "$tree/写真" "$tree/linkrow"
mkdir -p "$tree/empty"
fill "$tree/top.txt" 5

# What find says: the rows (folders that are neither hidden nor links), their files (every
# entry that is no folder, links included: a link to a folder is an entry Wine shows as a
# reparse point, never entered), lengths as Wine gives them (a link to a file shows its
# target's length, one to a folder none) and sizes on disk (the length rounded up to the
# volume's unit).
unit="$(stat -f -c %S "$tree")"
expected="$scratch/expected.txt"
: >"$expected"
# One line per entry that is no folder: its length as Wine shows it.
lengths_below() {
  find "$1" -mindepth 1 ! -type d -printf '%y\t%Y\t%s\t%p\0' |
    while IFS=$'\t' read -r -d '' kind target length path; do
      if [ "$kind" = l ]; then
        case "$target" in f) length="$(stat -L -c %s "$path")" ;; *) length=0 ;; esac
      fi
      echo "$length"
    done
}
while IFS= read -r -d '' row; do
  name="${row#"$tree"/}"
  read -r files lengths disk < <(lengths_below "$row" |
    awk -v unit="$unit" '{ n++; lens += $1; disk += int(($1 + unit - 1) / unit) * unit }
                         END { printf "%d %d %d\n", n, lens, disk }')
  printf 'row\t%s\t%s\t%s\t%s\n' "$name" "$files" "$lengths" "$disk" >>"$expected"
done < <(find "$tree" -mindepth 1 -maxdepth 1 -type d ! -name '.*' -print0)
find "$tree" -mindepth 2 ! -type d -printf 'file\t%P\n' |
  while IFS=$'\t' read -r _ path; do
    top="${path%%/*}"
    case "$top" in .*) continue ;; esac
    [ -L "$tree/$top" ] && continue
    printf 'file\t%s\n' "$path"
  done >>"$expected"

# The GoogleTest suite; its report goes to a file, since a pipe loses it under Wine.
report="$scratch/win_tests.xml"
set +e
# A program that hangs (a message box nobody can click) is ended after ten minutes.
MORVIK_WIN_TREE="$(native "$tree")" MORVIK_WIN_EXPECTED="$(native "$expected")" \
  timeout 600 "$wine" "$build/tests/win_tests.exe" --gtest_output="xml:$(native "$report")" >"$scratch/win_tests.txt" 2>&1
tests_status=$?
set -e
if [ -f "$report" ]; then
  grep -o '<testcase name="[^"]*"[^>]*status="[^"]*"' "$report" | sed 's/^/  /' | head -40 || true
  grep -A3 '<failure' "$report" | head -40 >&2 || true
fi
check "win_tests.exe (status $tests_status)" test "$tests_status" -eq 0 -a -f "$report"

# The real program, beside its ReadMe as unpacked from the zip.
bin="$scratch/bin"
mkdir -p "$bin"
cp "$build/Morvik.exe" "$here/app/MorvikRM.txt" "$bin/"
"$wine" "$bin/Morvik.exe" "$(native "$tree")" /S >"$scratch/morvik.txt" 2>&1 &
program=$!
title='^Morvik\(フォルダーの容量チェッカー\)$'
check "the main window appears with its Japanese title" \
  wait_for 60 xdotool search --onlyvisible --name "$title"
saved_list() { find "$bin" -maxdepth 1 -name '20??-????_??????.txt' | head -1 | grep -q .; }
check "/S saves a result list beside the exe" wait_for 120 saved_list
list="$(find "$bin" -maxdepth 1 -name '20??-????_??????.txt' | head -1)"
if [ -n "$screenshot" ] && [ -n "$list" ]; then
  viewer="$(xdotool search --onlyvisible --name '^フォルダ・サイズ・チェック一覧' | head -1 || true)"
  [ -n "$viewer" ] && xdotool windowunmap --sync "$viewer"
  main="$(xdotool search --onlyvisible --name "$title" | head -1)"
  # The window repaints what the viewer covered: two pictures alike in a row are the painted one.
  picture() { xwd -silent -id "$main" | xwdtopnm 2>/dev/null | pnmtopng >"$1"; }
  picture "$scratch/shot-1.png"
  for _ in $(seq 50); do
    sleep 0.2
    picture "$scratch/shot-2.png"
    cmp -s "$scratch/shot-1.png" "$scratch/shot-2.png" && break
    mv "$scratch/shot-2.png" "$scratch/shot-1.png"
  done
  cp "$scratch/shot-1.png" "$screenshot"
  echo "test-windows: screenshot in $screenshot"
fi
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
program=""

# The saved list: in the ANSI code page (every name here fits CP932), its rows those of find.
rows_match() {
  [ -n "$list" ] || return 1
  local text="$scratch/list.txt"
  iconv -f CP932 -t UTF-8 "$list" >"$text" || return 1
  grep -q $'\r$' "$list" || return 1
  diff <(awk -F'\t' 'NR > 2 { sub(/\r$/, ""); print $2 "\t" $7 "\t" $3 }' "$text" | sort) \
    <(awk -F'\t' '$1 == "row" { print $2 "\t" $3 "\t" $5 }' "$expected" | sort)
}
check "the saved rows, file counts and sizes on disk are find's" rows_match

# Ends the program started last and waits until its windows are gone, so that the next run's
# windows are the only ones.
no_main_window() { ! xdotool search --onlyvisible --name '^Morvik\(' >/dev/null 2>&1; }
stop_program() {
  if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; fi
  wait "$program" 2>/dev/null || true
  program=""
  wait_for 30 no_main_window || echo "test-windows: a main window outlived its program" >&2
}

# A click on the file list: a row of the table, then its button; the viewer comes up.
"$wine" "$bin/Morvik.exe" "$(native "$tree")" >"$scratch/morvik-list.txt" 2>&1 &
program=$!
main_window() { xdotool search --onlyvisible --name "$title" | head -1; }
file_list_opens() {
  local main
  main="$(main_window)" || return 1
  [ -n "$main" ] || return 1
  # The window's client area is the X window (no window manager draws a frame): the first
  # row of the table, then "選択フォルダ内ファイル一覧" (their places in ui/Unit1.cpp).
  xdotool mousemove --window "$main" 60 182 click 1 || return 1
  xdotool mousemove --window "$main" 517 39 click 1 || return 1
  wait_for 30 xdotool search --onlyvisible --name '^一覧 '
}
wait_for 60 xdotool search --onlyvisible --name "$title"
check "a click on a row and the file list's button opens the file list" file_list_opens
stop_program

# "/SE" with the shutdown recorded in a file instead of made (MORVIK_SHUTDOWN_RECORD, which
# the title shows): left alone, the countdown ends in one recorded request; cancelled by its
# focused button, in none. The real shutdown is never reached.
# (a count shows its progress after it)
recorded_title='^Morvik\(フォルダーの容量チェッカー\) \[テスト: シャットダウンは記録のみ\]'
run_se() {  # run_se RECORD
  find "$bin" -maxdepth 1 -name '20??-????_??????*.txt' -delete
  MORVIK_SHUTDOWN_RECORD="$(native "$1")" "$wine" "$bin/Morvik.exe" "$(native "$tree")" /SE \
    >"$scratch/morvik-se.txt" 2>&1 &
  program=$!
}
one_request() { [ "$(cat "$1" 2>/dev/null)" = "shutdown requested" ]; }

# The window is up seconds before the countdown could end: one that does not say its shutdown
# is recorded is ended at once, before it could reach the real one.
se_started() {
  wait_for 60 xdotool search --onlyvisible --name '^Morvik\(フォルダーの容量チェッカー\)' || return 1
  xdotool search --onlyvisible --name "$recorded_title" >/dev/null 2>&1
}
left_alone() {
  se_started || return 1
  wait_for 180 one_request "$scratch/record-left.txt"
}
run_se "$scratch/record-left.txt"
check "/SE left alone: its title says the shutdown is recorded, and the countdown ends in one recorded request" left_alone
stop_program

# Cancelled: a key is read only when the program next takes its messages. After the save
# that is inside the countdown, which has given "シャットダウン中止" the focus by then, so a
# space pressed once the list is saved lands there. (No window manager: the keyboard goes to
# the window under the pointer, and Wine hands it to its own focus.)
cancelled() {
  local main
  se_started || return 1
  main="$(xdotool search --onlyvisible --name "$recorded_title" | head -1)"
  wait_for 120 saved_list || return 1
  xdotool mousemove --window "$main" 20 60 || return 1
  xdotool key space || return 1
  # A close asked during the countdown waits for its end: the program ends at once only
  # when it was cancelled, and then no request is recorded.
  "$wine" taskkill /IM Morvik.exe >/dev/null 2>&1 || return 1
  wait_for 60 not_running || return 1
  program=""
  [ ! -e "$scratch/record-cancelled.txt" ]
}
not_running() { ! kill -0 "$program" 2>/dev/null; }
run_se "$scratch/record-cancelled.txt"
check "/SE cancelled by its focused button: no request" cancelled
stop_program

echo "test-windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
