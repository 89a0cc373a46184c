#!/usr/bin/env bash
# Makes a delay-load import library from the toolchain's own import library:
# the same functions, with the DLL loaded at the first call instead of at start.
#   make-delaylib.sh TRIPLE IMPORT_LIB DLL_NAME OUT
set -euo pipefail
triple=${1:?} implib=${2:?} dll=${3:?} out=${4:?}
def=${out%.a}.def
case $triple in
  i686-*) machine=i386; strip=__imp__ ;;  # stdcall names keep their @N; -k drops it on import
  *) machine=i386:x86-64; strip=__imp_ ;;
esac
{
  echo "LIBRARY \"$dll\""
  echo "EXPORTS"
  "$triple-nm" "$implib" | sed -n "s/^[0-9a-f]* I $strip//p" | grep -v '^_head_\|^__lib' | sort -u
} >"$def.tmp"
mv "$def.tmp" "$def"
"$triple-dlltool" -m "$machine" -k -d "$def" -y "$out.tmp"
mv "$out.tmp" "$out"
