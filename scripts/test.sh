#!/usr/bin/env bash
# Builds Tessary and runs every test: the normal build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets over
# their corpora.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/install-deps.sh test

# As root (CI) the tests on real parts (private cupsd, network namespace) must
# run: a machine that cannot provide them fails instead of skipping.
if [ "$(id -u)" -eq 0 ]; then export TESSARY_REQUIRE_REAL_PARTS=1; fi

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
