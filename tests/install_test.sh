#!/usr/bin/env bash
# Tests of the installed program and its package: install_test.sh CASE BUILD_DIR VERSION.
# Each case installs the build into a scratch folder of its own and removes it afterwards.
# Exit status 77 means the case was skipped (a tool or the rights it needs are missing).
set -euo pipefail
case_name="$1"
build="$2"
version="$3"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
need() { command -v "$1" >/dev/null 2>&1 || skip "$1 is not installed"; }

stage="$scratch/stage"
install_staged() { cmake --install "$build" --prefix "$stage" >/dev/null; }

# The installed files, relative to the prefix, one a line, sorted.
installed_files() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort); }

expected_files() {
  LC_ALL=C sort <<'LIST'
bin/Morvik
share/applications/io.github.morvik.Morvik.desktop
share/doc/morvik/LICENSE
share/doc/morvik/MorvikRM.txt
share/doc/morvik/changelog.gz
share/doc/morvik/copyright
share/doc/morvik/examples/morvik-count@.service
share/doc/morvik/examples/morvik-count@.timer
share/icons/hicolor/16x16/apps/morvik.png
share/icons/hicolor/32x32/apps/morvik.png
share/icons/hicolor/scalable/apps/morvik.svg
share/man/ja/man1/Morvik.1.gz
share/man/man1/Morvik.1.gz
share/metainfo/io.github.morvik.Morvik.metainfo.xml
LIST
}

# The installed program run as cron would: no display, no platform chosen.
run_bare() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

# The files in place, each of the kind its place promises; the validators accept them.
case_layout() {
  need desktop-file-validate
  need appstreamcli
  need groff
  install_staged
  diff <(expected_files) <(installed_files "$stage") || fail "installed files differ (< expected, > installed)"
  [ -x "$stage/bin/Morvik" ] || fail "bin/Morvik is not executable"
  desktop-file-validate "$stage/share/applications/io.github.morvik.Morvik.desktop"
  appstreamcli validate --no-net "$stage/share/metainfo/io.github.morvik.Morvik.metainfo.xml"
  grep -q "<release version=\"$version\"" "$stage/share/metainfo/io.github.morvik.Morvik.metainfo.xml" ||
    fail "the AppStream release is not $version"
  for size in 16 32; do
    file "$stage/share/icons/hicolor/${size}x${size}/apps/morvik.png" | grep -q "PNG image data, $size x $size" ||
      fail "the ${size}x${size} icon is not a PNG of that size"
  done
  local page="$stage/share/man/man1/Morvik.1.gz" warnings
  warnings="$(gzip -dc "$page" | groff -K utf8 -Tutf8 -man -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
  gzip -dc "$page" | sed -n 1p | grep -q "\"Morvik $version\"" || fail "the manual page is not for $version"
  # The Japanese page: as clean, for the same version, and the one man finds for Japanese.
  local japanese="$stage/share/man/ja/man1/Morvik.1.gz"
  warnings="$(gzip -dc "$japanese" | groff -K utf8 -Tutf8 -man -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "the Japanese manual page has warnings: $warnings"
  gzip -dc "$japanese" | sed -n 1p | grep -q "\"Morvik $version\"" || fail "the Japanese manual page is not for $version"
  if command -v man >/dev/null 2>&1; then
    [ "$(MANPATH="$stage/share/man" man -L ja -w Morvik)" = "$japanese" ] || fail "man -L ja does not find the Japanese page"
  fi
  # The newest changelog entry is this version's: a new version needs its entry in dist/changelog.
  gzip -dc "$stage/share/doc/morvik/changelog.gz" | sed -n 1p | grep -q "^morvik ($version) " ||
    fail "the changelog has no entry for $version on top"
  # The AppStream data's newest release is that entry: its date, and a development release while
  # the entry is UNRELEASED.
  local entry_date release_type=""
  entry_date="$(date -u -d "$(gzip -dc "$stage/share/doc/morvik/changelog.gz" | sed -n 's/^ -- .*>  //p' | sed -n 1p)" +%F)"
  gzip -dc "$stage/share/doc/morvik/changelog.gz" | sed -n 1p | grep -q ') UNRELEASED;' && release_type=' type="development"'
  grep -m1 '<release ' "$stage/share/metainfo/io.github.morvik.Morvik.metainfo.xml" |
    grep -qF "<release version=\"$version\"$release_type date=\"$entry_date\"" ||
    fail "the AppStream data's newest release is not the changelog's $version of $entry_date${release_type:+ (development)}"
  # The ReadMe and the manual page name the same places for the files Morvik writes.
  local place
  for place in '~/Documents/Morvik/' '$XDG_RUNTIME_DIR' '~/.cache/Morvik/' '_2.txt'; do
    grep -qF -- "$place" "$stage/share/doc/morvik/MorvikRM.txt" || fail "the ReadMe does not name $place"
    gzip -dc "$page" | grep -qF -- "$place" || fail "the manual page does not name $place"
    gzip -dc "$japanese" | grep -qF -- "$place" || fail "the Japanese manual page does not name $place"
  done
}

# --help and --version answer without a display, on standard output, status 0; another text
# beginning with "--" is a folder that does not exist.
case_program() {
  install_staged
  local out err status
  for option in --help --version; do
    status=0
    run_bare "$stage/bin/Morvik" "$option" >"$scratch/out" 2>"$scratch/err" || status=$?
    [ "$status" -eq 0 ] || fail "$option ended with status $status"
    [ ! -s "$scratch/err" ] || fail "$option wrote on standard error: $(cat "$scratch/err")"
    [ -s "$scratch/out" ] || fail "$option printed nothing"
  done
  run_bare "$stage/bin/Morvik" --version >"$scratch/out"
  out="$(cat "$scratch/out")"
  [ "$out" = "Morvik $version" ] || fail "--version printed '$out'"
  run_bare "$stage/bin/Morvik" --help >"$scratch/out"
  local option
  for option in --version --compare --history --png; do
    grep -q -- "$option" "$scratch/out" || fail "--help does not name $option"
  done
  grep -q "/SE" "$scratch/out" || fail "--help does not name /SE"
  # The installed program finds its ReadMe in the installed documents folder.
  grep -qx "説明書: $stage/bin/../share/doc/morvik/MorvikRM.txt" "$scratch/out" ||
    fail "--help names no installed ReadMe: $(tail -n 1 "$scratch/out")"

  status=0
  (cd "$scratch" && run_bare "$stage/bin/Morvik" --helpful) >"$scratch/out" 2>"$scratch/err" || status=$?
  err="$(cat "$scratch/err")"
  [ "$status" -eq 1 ] || fail "--helpful ended with status $status"
  [[ "$err" == *"[ --helpful ]"*"が存在しません。終了します。"* ]] || fail "--helpful got '$err'"
}

# FOLDER /S without a display, run by `user` (empty: the one running the test) with the home
# `home`: the list is saved under that home's documents folder, whose path alone is printed.
check_unattended_run() {
  local user="$1" home="$2" tree="$scratch/tree" status=0 saved
  local as=()
  [ -z "$user" ] || as=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
  (cd "$scratch" && "${as[@]}" env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 HOME="$home" \
    "$stage/bin/Morvik" "$tree" /S) >"$scratch/out" 2>"$scratch/err" || status=$?
  [ "$status" -eq 0 ] || fail "${user:-$(id -un)}: /S ended with status $status: $(cat "$scratch/err")"
  saved="$(cat "$scratch/out")"
  [[ "$saved" =~ ^"$home"/Documents/Morvik/[0-9]{4}-[0-9]{4}_[0-9]{6}\.txt$ ]] ||
    fail "${user:-$(id -un)}: printed '$saved'"
  [ -f "$saved" ] || fail "$saved was not saved"
  [ "$(stat -c %U "$saved")" = "$(id -un ${user:+"$user"})" ] || fail "$saved belongs to another user"
  grep -q "	alpha	" "$saved" && grep -q "	beta	" "$saved" || fail "$saved lacks the rows: $(cat "$saved")"
  diff <(expected_files) <(installed_files "$stage") || fail "the run wrote into the installed tree"
}

# The installed program saves its list under the user's documents folder, also for root, who
# could write beside it but must not litter the program's folder; an unprivileged user is tried
# only when the test runs as root.
case_unattended() {
  install_staged
  chmod 755 "$scratch"
  mkdir -p "$scratch/tree/alpha/deep" "$scratch/tree/beta"
  head -c 5000 /dev/zero >"$scratch/tree/alpha/deep/two.bin"
  echo x >"$scratch/tree/beta/one.txt"
  mkdir "$scratch/own-home"
  check_unattended_run "" "$scratch/own-home"
  if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the run as another user is left out"
    return
  fi
  need setpriv
  id nobody >/dev/null 2>&1 || skip "there is no user nobody"
  mkdir "$scratch/nobody-home"
  chown nobody "$scratch/nobody-home"
  check_unattended_run nobody "$scratch/nobody-home"
}

# cpack makes a package that names its libraries and the font, that lintian accepts without
# an error or a warning, and that dpkg installs into and removes from a scratch root, leaving
# nothing behind.
case_deb() {
  need cpack
  need dpkg-deb
  need dpkg-shlibdeps
  need file
  need lintian
  cpack -G DEB -B "$scratch/package" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
  local debs=("$scratch"/package/*.deb)
  [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
  local deb="${debs[0]}" info depends
  info="$(dpkg-deb --info "$deb")"
  depends="$(sed -n 's/^ Depends: //p' <<<"$info")"
  for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libglib2.0-0 fonts-ipafont-gothic; do
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
  done
  grep -q "^ Version: $version\$" <<<"$info" || fail "the package version is not $version"

  local findings status=0
  findings="$(lintian --fail-on error,warning "$deb" 2>&1)" || status=$?
  if [ "$status" -ne 0 ] || grep -q '^[EW]: ' <<<"$findings"; then
    fail "lintian (status $status): $findings"
  fi

  dpkg-deb -x "$deb" "$scratch/extracted"
  diff <(expected_files) <(installed_files "$scratch/extracted/usr") || fail "the package's files differ"

  local root="$scratch/root"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  # The scratch root has no libraries: their absence is all that --force-depends lets through.
  dpkg --root="$root" --force-depends --force-script-chrootless --force-not-root -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log" >&2; fail "dpkg could not install the package"; }
  diff <(expected_files) <(installed_files "$root/usr") || fail "dpkg installed other files"
  dpkg --root="$root" --force-not-root -r morvik >"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log" >&2; fail "dpkg could not remove the package"; }
  [ ! -e "$root/usr" ] || fail "files are left after removal: $(find "$root/usr")"
}

# systemd's own check of the nightly units, as the user would enable them: the ExecStart of
# `unit` (copied into `folder` as morvik-count@.service with its timer) for an instance.
# `root`, when given, is a tree holding the program at the path the unit names: systemd then
# looks there (as system units, since it reads no user's units under another root) and needs
# the system's own targets inside it.
verify_units() {
  local folder="$1" root="${2:-}" output status=0
  local units=("$folder/morvik-count@srv-share.service" "$folder/morvik-count@srv-share.timer")
  if [ -z "$root" ]; then
    mkdir -p "$scratch/run"
    output="$(XDG_RUNTIME_DIR="$scratch/run" systemd-analyze --user verify --man=no "${units[@]}" 2>&1)" ||
      status=$?
  else
    local targets
    for targets in /usr/lib/systemd/system /lib/systemd/system; do
      [ -d "$targets" ] && break
    done
    [ -d "$targets" ] || skip "systemd's own units are not in /usr/lib/systemd/system"
    mkdir -p "$root/usr/lib/systemd" "$root/etc/systemd/system"
    cp -a "$targets" "$root/usr/lib/systemd/"
    cp "$folder"/morvik-count@.* "$root/etc/systemd/system/"
    output="$(systemd-analyze verify --man=no --root="$root" morvik-count@srv-share.service \
      morvik-count@srv-share.timer 2>&1)" || status=$?
  fi
  [ "$status" -eq 0 ] && [ -z "$output" ] || fail "systemd-analyze verify (status $status): $output"
}

# The nightly units name the program where it is installed, for a prefix of the installer's
# choice and in the package (/usr/bin), and systemd accepts them as they are.
case_units() {
  need systemd-analyze
  need cpack
  need dpkg-deb
  install_staged
  local examples="$stage/share/doc/morvik/examples"
  grep -qx "ExecStart=$stage/bin/Morvik %f /S" "$examples/morvik-count@.service" ||
    fail "the staged unit runs $(grep ExecStart "$examples/morvik-count@.service")"
  verify_units "$examples"

  cpack -G DEB -B "$scratch/package" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
  local debs=("$scratch"/package/*.deb)
  dpkg-deb -x "${debs[0]}" "$scratch/root"
  examples="$scratch/root/usr/share/doc/morvik/examples"
  grep -qx "ExecStart=/usr/bin/Morvik %f /S" "$examples/morvik-count@.service" ||
    fail "the package's unit runs $(grep ExecStart "$examples/morvik-count@.service")"
  verify_units "$examples" "$scratch/root"
}

"case_$case_name"
