#!/usr/bin/env bash
# Checks a built Tessary.exe: a GUI program of at most 1 MiB that imports no
# DLL beyond those of Windows itself, and none at start that Windows would
# look for beside the executable first (those that are not KnownDLLs are
# delay-loaded from the system folder).
#   check-pe-imports.sh OBJDUMP EXE
set -euo pipefail
objdump=${1:?objdump of the target}
exe=${2:?executable}

allowed=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll "
allowed+=" ole32.dll shell32.dll user32.dll ws2_32.dll "
# comctl32 comes through the manifest from the side-by-side store.
delayed=" iphlpapi.dll msimg32.dll version.dll winspool.drv "

headers=$("$objdump" -p "$exe")
status=0
size=$(stat -c %s "$exe")
echo "$exe: $size bytes"
if [ "$size" -gt $((1024 * 1024)) ]; then
  echo "larger than 1 MiB" >&2; status=1
fi
if ! grep -q "Subsystem.*(Windows GUI)" <<<"$headers"; then
  echo "not a GUI-subsystem program" >&2; status=1
fi
while read -r dll; do
  lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
  if [[ "$allowed" == *" $lower "* ]]; then
    echo "  imports $dll"
  elif [[ "$delayed" == *" $lower "* ]]; then
    echo "  imports $dll at start: it would be looked for beside the executable first" >&2; status=1
  else
    echo "  imports $dll: not part of Windows" >&2; status=1
  fi
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
exit $status
