#!/usr/bin/env bash
# The Windows Installer packages under Wine, in a prefix, X server and cupsd of
# the test's own. The 64-bit package, per user and then per machine: a silent
# install puts Tessary.exe and its two shortcuts in place and adds one entry to
# the installed programs; Tessary, started as the Startup shortcut starts it,
# runs on the user's settings in %APPDATA%\Tessary; a newer package replaces
# the program in place (one entry, the settings file unchanged) and refuses to
# be replaced by the older one; uninstalling leaves nothing but that settings
# file. The 32-bit package is checked for its architecture.
#   msi-test.sh MSI64 TESSARY_EXE64 WINTOOL_EXE MSI32
set -euo pipefail
msi=$(realpath "${1:?64-bit package}") tessary=$(realpath "${2:?Tessary.exe}")
wintool=$(realpath "${3:?wintool.exe}") msi32=$(realpath "${4:?32-bit package}")
fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
packaging=$(cd "$(dirname "$0")/../../packaging/windows" && pwd)

state=$(mktemp -d "${TMPDIR:-/tmp}/tessary-msi.XXXXXX")
stop_env() {
  bash "$fixtures/wine-prefix.sh" stop "$state/wineprefix" || true
  bash "$fixtures/xvfb.sh" stop "$state" || true
  bash "$fixtures/private-cupsd.sh" stop "$state/cups" || true
  rm -rf "$state"
}
trap stop_env EXIT
bash "$fixtures/wine-prefix.sh" start "$state/wineprefix"
bash "$fixtures/xvfb.sh" start "$state"
bash "$fixtures/private-cupsd.sh" start "$state/cups" Office Home_Laser
work_tag=msi
source "$(dirname "$0")/e2e-common.sh"
trap 'cleanup; stop_env' EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.log; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done; exit 1; }

win() { run "$wintool" "$@" | tr -d '\r'; }
unix_path() { run winepath -u "$1" 2>/dev/null | tr -d '\r'; }
same_path() { [ "$(tr '[:upper:]' '[:lower:]' <<<"${1%\\}")" = "$(tr '[:upper:]' '[:lower:]' <<<"${2%\\}")" ]; }
drive_c=$state/wineprefix/drive_c
# Every file and folder of the Windows side, except Wine's own temporary files.
listing() { (cd "$drive_c" && find . -path ./windows/temp -prune -o -path ./users/root/Temp -prune -o -print | sort); }

# The 32-bit package holds the 32-bit program for Program Files (x86).
grep -qx 'Template: Intel;1033' <<<"$(msiinfo suminfo "$msi32")" || fail "the 32-bit package is not for Intel"
grep -q '^INSTALLDIR.ProgramFilesFolder' <<<"$(msiinfo export "$msi32" Directory)" ||
  fail "the 32-bit package is not for Program Files"
msiextract -C "$work/x86" "$msi32" >/dev/null
grep -q 'file format pei-i386' <<<"$(i686-w64-mingw32-objdump -f "$(find "$work/x86" -name Tessary.exe)")" ||
  fail "the 32-bit package does not hold a 32-bit Tessary.exe"
echo "the 32-bit package holds a 32-bit Tessary.exe for Program Files (x86)"

# A newer build: the next version, its Tessary.exe told apart by bytes after the image.
[[ $(basename "$msi") =~ ^tessary-([0-9]+)\.([0-9]+)\.([0-9]+)\.([0-9]+)-win64\.msi$ ]] ||
  fail "cannot read the version in $(basename "$msi")"
newer_version=${BASH_REMATCH[1]}.${BASH_REMATCH[2]}.$((BASH_REMATCH[3] + 1)).0
cp "$msi" "$work/tessary.msi"
{ cat "$tessary"; printf 'newer build'; } >"$work/Tessary-newer.exe"
bash "$packaging/build-msi.sh" "$newer_version" x64 "$work/Tessary-newer.exe" "$work/tessary-newer.msi"
msiexec_() { (cd "$work" && bash "$fixtures/wine-run.sh" "$state" msiexec "$@") </dev/null >>"$work/msiexec.log" 2>&1; }

appdata=$(win folder RoamingAppData)
settings=$(unix_path "$appdata\\Tessary\\Tessary.ini")

check_install() {  # check_install DIR EXE START_MENU STARTUP: files, shortcuts and one entry
  local dir=$1 exe=$2 link target folder
  cmp -s "$(unix_path "$dir\\Tessary.exe")" "$exe" || fail "$dir\\Tessary.exe is not the package's"
  [ -f "$(unix_path "$dir\\Tessary.installed")" ] || fail "no Tessary.installed in $dir"
  for link in "$3" "$4"; do
    [ -f "$(unix_path "$link")" ] || fail "no shortcut $link"
    { read -r target; read -r folder; } < <(win shortcut "$link") || fail "cannot read $link"
    same_path "$target" "$dir\\Tessary.exe" || fail "$link points at $target"
    same_path "$folder" "$dir" || fail "$link starts in $folder"
    [ -f "$(unix_path "$target")" ] || fail "the target of $link is not there"
  done
  entries=$(win installed Tessary)
  [ "$(grep -c . <<<"$entries")" -eq 1 ] || fail "installed programs: $entries"
}

check_scope() {  # check_scope DIR START_MENU STARTUP [MSIEXEC PROPERTY]
  local dir=$1 start_menu=$2 startup=$3
  shift 3
  local before target folder pid code
  before=$(listing)
  msiexec_ /i tessary.msi /qn "$@" || fail "msiexec /i tessary.msi $* failed"
  check_install "$dir" "$tessary" "$start_menu" "$startup"
  echo "installed: $dir\\Tessary.exe, $start_menu, $startup; one entry ($entries)"

  # The user's settings: the Work profile matches the loopback line. The start
  # reads them and rewrites the profile entries (adding Home's).
  mkdir -p "$(dirname "$settings")"
  printf '[Work]\r\nIPMask=IP=127.0.0.1,\r\nPrinterName=Home_Laser\r\n[Settings]\r\nExitOnSwitch=0\r\nBalloonNotify=0\r\nCheckInterval=1\r\n' \
    >"$settings"
  run "$wintool" set-default Office
  { read -r target; read -r folder; } < <(win shortcut "$startup")
  (cd "$(unix_path "$folder")" && exec bash "$fixtures/wine-run.sh" "$state" "$target") \
    </dev/null >"$work/tessary.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  wait_for 60 run "$wintool" has-window TMainForm || fail "no window of class TMainForm"
  wait_for 60 default_is Home_Laser || fail "Tessary did not switch to Home_Laser"
  grep -q '^\[Home\]' "$settings" || fail "Tessary did not write $settings"
  [ ! -e "$(unix_path "$dir\\Tessary.ini")" ] || fail "Tessary wrote its settings into $dir"
  run "$wintool" post-command TMainForm 203
  for _ in $(seq 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
  if kill -0 "$pid" 2>/dev/null; then fail "Exit did not end Tessary"; fi
  cp "$settings" "$work/settings"
  echo "Tessary started through the Startup shortcut's target: window class TMainForm, switched on $appdata\\Tessary\\Tessary.ini"

  msiexec_ /i tessary-newer.msi /qn "$@" || fail "the newer package did not install"
  check_install "$dir" "$work/Tessary-newer.exe" "$start_menu" "$startup"
  [[ $entries == *" $newer_version" ]] || fail "installed programs after the upgrade: $entries"
  cmp -s "$settings" "$work/settings" || fail "the upgrade changed the settings file"
  if msiexec_ /i tessary.msi /qn "$@"; then fail "the older package replaced the newer one"; fi
  check_install "$dir" "$work/Tessary-newer.exe" "$start_menu" "$startup"
  echo "upgraded in place to $newer_version: one entry ($entries), settings file unchanged; the older package refused"

  # Removed as the entry's UninstallString does it, without its window.
  code=$(grep -o '{[-0-9A-F]*}' <<<"$entries")
  msiexec_ /x "$code" /qn || fail "msiexec /x $code failed"
  [ -z "$(win installed Tessary)" ] || fail "still installed: $(win installed Tessary)"
  cmp -s "$settings" "$work/settings" || fail "uninstalling changed the settings file"
  # Beside the settings, only shared folders that the first install made may
  # stay, empty (the user's Programs folder, the installer's caches).
  local path shared=()
  while IFS= read -r path; do
    case $path in
      ./users/root/AppData/Roaming/Tessary | ./users/root/AppData/Roaming/Tessary/Tessary.ini) ;;
      *Tessary*) fail "left after uninstalling: $path" ;;
      *) [ -d "$drive_c/$path" ] && [ -z "$(ls -A "$drive_c/$path")" ] || fail "left after uninstalling: $path"
         shared+=("${path#./}") ;;
    esac
  done < <(comm -13 <(echo "$before") <(listing))
  gone=$(comm -23 <(echo "$before") <(listing))
  [ -z "$gone" ] || fail "uninstalling removed $gone"
  [ -f "$settings" ] || fail "uninstalling removed the settings file"
  echo "uninstalled: nothing left but $appdata\\Tessary\\Tessary.ini${shared:+ (and the empty shared folders ${shared[*]})}"
  rm -rf "$(dirname "$settings")"
}

echo "== per user"
check_scope "$(win folder LocalAppData)\\Programs\\Tessary" \
  "$(win folder Programs)\\Tessary.lnk" "$(win folder Startup)\\Tessary.lnk"

echo "== per machine (ALLUSERS=1)"
start_menu="$(win folder CommonPrograms)\\Tessary.lnk" startup="$(win folder CommonStartup)\\Tessary.lnk"
# Wine's installer keeps the user's Start menu and Startup folders for
# ALLUSERS=1; Windows uses those of all users.
msiexec_ /i tessary.msi /qn ALLUSERS=1 || fail "msiexec /i tessary.msi ALLUSERS=1 failed"
if [ ! -f "$(unix_path "$startup")" ] && [ -f "$(unix_path "$(win folder Startup)\\Tessary.lnk")" ]; then
  echo "(Wine put the shortcuts in the user's folders, not those of all users)"
  start_menu="$(win folder Programs)\\Tessary.lnk" startup="$(win folder Startup)\\Tessary.lnk"
fi
msiexec_ /x tessary.msi /qn ALLUSERS=1 || fail "msiexec /x tessary.msi ALLUSERS=1 failed"
check_scope "$(win folder ProgramFiles)\\Tessary" "$start_menu" "$startup" ALLUSERS=1
echo "all checks passed"
