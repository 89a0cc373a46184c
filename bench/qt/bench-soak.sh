#!/usr/bin/env bash
# Builds the release preset and prints the resident size of thousands of
# switches with each notification kind, the balloon, the notice window and
# the desktop notification, on a virtual desktop (Xvfb, trayer) with a
# private session bus. Usage: bench-soak.sh [SWITCHES [KIND...]]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release -j2 --target bench_soak >/dev/null
build/release/bench/qt/bench_soak "${1:-10000}" "${@:2}"
