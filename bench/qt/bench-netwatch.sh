#!/usr/bin/env bash
# Builds the release preset and prints the time from an address change to the
# new default printer (settling time included), for Tessary in a network
# namespace with a private cupsd (needs root). Usage: bench-netwatch.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release -j2 --target bench_netwatch >/dev/null
cd build/release/bench/qt
./bench_netwatch ../../ui/qt/Tessary "${1:-10}"
