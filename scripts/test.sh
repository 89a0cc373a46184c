#!/usr/bin/env bash
# Builds Tessary and runs every test: the normal build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets over
# their corpora.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/install-deps.sh test

echo "== build and test (dev)"
cmake --preset dev
cmake --build --preset dev -j"$jobs"
ctest --preset dev -j"$jobs"

echo "== build and test (asan + ubsan)"
cmake --preset asan
cmake --build --preset asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j"$jobs"

echo "== fuzz targets over their corpora"
cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs"
bash scripts/run-fuzz.sh build/fuzz 20

echo "== all tests passed"
