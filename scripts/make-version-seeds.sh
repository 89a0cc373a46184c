#!/usr/bin/env bash
# Writes the seed files of fuzz_version (fuzz/corpus/version/) from a
# configured and built tree: PE files from the program's generated .rc and the
# test .rc files, the version section alone, and a small ELF object holding it.
# Run once when the format code changes; the seeds are committed.
# Usage: make-version-seeds.sh [BUILD_DIR]   (default build/dev)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
out=$root/fuzz/corpus/version
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

pe() {  # name rc toolchain-prefix
  "$3-windres" -O coff -i "$2" -o "$work/$1.o"
  "$3-ld" --no-insert-timestamp --strip-all -e 0 -o "$out/$1" "$work/$1.o"
}
pe tessary-x64.exe "$build/resources/version/generated/TessaryVersion.rc" x86_64-w64-mingw32
pe translation0409-x86.exe "$root/tests/version/data/translation0409.rc" i686-w64-mingw32
pe notranslation-x64.exe "$root/tests/version/data/notranslation.rc" x86_64-w64-mingw32

object=$build/resources/version/CMakeFiles/tessary_version.dir/VersionSection.cpp.o
objcopy -O binary --only-section=.tessary_version "$object" "$out/tessary.vsinfo"
objcopy --strip-all --remove-section=.comment --remove-section=.note.GNU-stack "$object" "$out/tessary.o"
ls -l "$out"
