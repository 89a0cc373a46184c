#!/usr/bin/env bash
# End-to-end run of the real Tessary executable: Xvfb with a tray host
# (trayer), a private cupsd on a socket in a temp folder, and a network
# namespace whose veth interface holds the "Work" mask. Usage:
#   e2e_tray.sh TESSARY_EXECUTABLE [SCREENSHOT_DIR]
# Exits 77 (skipped) with one line when the machine cannot run it.
set -euo pipefail

exe=${1:?usage: e2e_tray.sh TESSARY_EXECUTABLE [SCREENSHOT_DIR]}
shots=${2:-}

skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root for the network namespace"
for tool in Xvfb trayer xdotool xwininfo import cupsd lpadmin lpstat ip; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

tmp=$(mktemp -d /tmp/tessary-e2e.XXXXXX)
ns="tessary-e2e-$$"
. "$(dirname "$0")/fixture.sh"
cleanup() {
  local rc=$?
  [ -z "${tessary_pid:-}" ] || kill "$tessary_pid" 2>/dev/null || true
  cleanup_fixture
  ip netns del "$ns" 2>/dev/null || true
  if [ $rc -ne 0 ]; then
    echo "--- trace"; cat "$tmp/trace.log" 2>/dev/null || true
  fi
  rm -rf "$tmp"
  exit $rc
}
trap cleanup EXIT

start_display
start_trayer
start_cupsd HomeInkjet WorkLaser
lpstat -d | grep -q HomeInkjet || fail "could not set up the default printer"

# --- network namespace whose veth line holds the "Work" mask
ip netns add "$ns"
ip -n "$ns" link add ve0 type veth peer name ve1
ip -n "$ns" addr add 192.0.2.10/24 dev ve0
ip -n "$ns" link set ve0 up
ip -n "$ns" link set ve1 up

# --- the program, in a folder of its own with its settings file
app="$tmp/app"
mkdir "$app"
cp "$exe" "$app/Tessary"
printf '[Work]\nIPMask=192.0.2.\nPrinterName=WorkLaser\n[Settings]\nExitOnSwitch=0\nBalloonNotify=0\nCheckInterval=60\n' \
  >"$app/Tessary.ini"
ip netns exec "$ns" env TESSARY_TRACE=1 "$app/Tessary" 2>"$tmp/trace.log" &
tessary_pid=$!

tray_icon() { docked_icon Tessary; }
shown_window() { xdotool search --onlyvisible --name "$1" | head -n 1 | grep .; }
visible_count() { xdotool search --onlyvisible --class Tessary | wc -l; }
more_than() { [ "$(visible_count)" -gt "$1" ]; }
# Opens the tray menu with a real click of BUTTON on the icon and picks item
# N (1: Settings, 2: Forced Network Check, 3: Exit; the separator is skipped).
choose() {
  local icon before button=$1 item=$2
  icon=$(tray_icon) || fail "no tray icon"
  before=$(visible_count)
  xdotool mousemove --window "$icon" 8 8 click "$button"
  wait_for 5 more_than "$before" || fail "the tray menu did not open"
  for _ in $(seq "$item"); do xdotool key Down; done
  xdotool key Return
}
traced() { grep -qxF "$1" "$tmp/trace.log"; }
lines() { tr -d '\r' <"$app/Tessary.ini"; }

wait_for 15 tray_icon || fail "no tray icon"
# Start-up rewrites the two profiles; "Home" did not exist and comes empty.
wait_for 10 grep -q '^\[Home\]' "$app/Tessary.ini" || fail "start-up did not rewrite the profiles"
expected=$'[Work]\nIPMask=192.0.2.\nPrinterName=WorkLaser\n[Settings]\nExitOnSwitch=0\nBalloonNotify=0\nCheckInterval=60\n[Home]\nIPMask=\nPrinterName='
[ "$(lines)" = "$expected" ] || fail "settings file after start-up: $(lines)"
cp "$app/Tessary.ini" "$tmp/after-start.ini"
traced 'tray tip: Tessary\nDefault Printer: HomeInkjet' || fail "start-up tip"

# Forced Network Check from the tray menu (left button). cupsd is held while
# the switch runs, so the notice stays up long enough to be photographed.
kill -STOP "$cupsd_pid"
choose 1 2
if wait_for 10 shown_window '^PrinterForm$'; then
  [ -z "$shots" ] || import -window "$(shown_window '^PrinterForm$')" "$shots/notice-window.png"
  notice_seen=1
fi
kill -CONT "$cupsd_pid"
[ -n "${notice_seen:-}" ] || fail "the notice window did not show"
wait_for 15 traced 'tray tip: Tessary\nDefault Printer: WorkLaser' || fail "tip does not name WorkLaser"
traced 'PrinterLabel: WorkLaser' || fail "PrinterLabel does not name WorkLaser"
traced 'notice: Switching to printer WorkLaser' || fail "notice text"
wait_for 5 traced 'notice hidden: Switching to printer WorkLaser' || fail "notice not hidden"
lpstat -d | grep -q 'WorkLaser' || fail "lpstat -d: $(lpstat -d)"

# Settings (right button) shows the window with the new default printer.
choose 3 1
wait_for 10 shown_window '^Tessary$' || fail "the settings window did not show"
sleep 0.3
[ -z "$shots" ] || import -window "$(shown_window '^Tessary$')" "$shots/settings-window.png"
cmp -s "$app/Tessary.ini" "$tmp/after-start.ini" || fail "the check or the window wrote the settings file"

# The icon comes back when the tray host restarts.
kill "$trayer_pid"
start_trayer
wait_for 10 tray_icon || fail "the icon did not come back to the new tray"

# Exit ends the program and writes nothing.
choose 1 3
wait_for 10 bash -c "! kill -0 $tessary_pid" || fail "Exit did not end the program"
wait "$tessary_pid" || fail "Tessary exited with $?"
cmp -s "$app/Tessary.ini" "$tmp/after-start.ini" || fail "Exit wrote the settings file"
echo "e2e tray: passed"
