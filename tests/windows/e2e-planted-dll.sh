#!/usr/bin/env bash
# A msimg32.dll planted beside Tessary.exe, with Wine told to prefer a native
# copy (as Windows looks beside the executable first for a DLL that is not a
# KnownDLL): Tessary starts, switches with the notice window (which draws
# with msimg32) and ends, and the planted DLL was never loaded.
#   e2e-planted-dll.sh STATE TESSARY_EXE PLANTED_DLL WINTOOL_EXE
set -euo pipefail
state=${1:?} tessary=${2:?} planted=${3:?} wintool=${4:?}
work_tag=planted kill_signal=KILL
source "$(dirname "$0")/e2e-common.sh"
fail() { echo "$*"; cat "$work/tessary.log"; exit 1; }

cp "$tessary" "$work/Tessary.exe"
cp "$planted" "$work/msimg32.dll"
printf '[Work]\r\nIPMask=IP=127.0.0.1,\r\nPrinterName=Home_Laser\r\n[Home]\r\nIPMask=\r\nPrinterName=\r\n[Settings]\r\nExitOnSwitch=0\r\nBalloonNotify=0\r\nCheckInterval=1\r\n' \
  >"$work/Tessary.ini"

run "$wintool" set-default Office
(cd "$work" && WINEDLLOVERRIDES=msimg32=n,b exec bash "$here/../fixtures/wine-run.sh" "$state" Tessary.exe) \
  </dev/null >"$work/tessary.log" 2>&1 &
tessary_pid=$!
pids+=("$tessary_pid")
wait_for 60 default_is Home_Laser || fail "Tessary did not switch to Home_Laser"
echo "Tessary started and switched with the notice window"
sleep 1
kill -0 "$tessary_pid" 2>/dev/null || fail "Tessary ended after the switch"
run "$wintool" post-command TMainForm 203
status=0
for _ in $(seq 60); do kill -0 "$tessary_pid" 2>/dev/null || break; sleep 0.5; done
if kill -0 "$tessary_pid" 2>/dev/null; then fail "Exit did not end Tessary"; fi
wait "$tessary_pid" || status=$?
[ "$status" -eq 0 ] || fail "Tessary ended with status $status"
[ ! -e "$work/planted-dll-loaded" ] || fail "the planted msimg32.dll was loaded"
echo "the planted msimg32.dll beside Tessary.exe was not loaded"
