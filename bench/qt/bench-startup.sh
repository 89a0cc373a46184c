#!/usr/bin/env bash
# Builds the release preset and prints Tessary's start-up to tray icon, peak
# memory and idle system calls against a minimal Qt tray program, measured in
# the same run, with 2 printers and with 200 (needs root: private cupsd).
# Usage: bench-startup.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release -j2 --target bench_startup >/dev/null
cd build/release/bench/qt
./bench_startup ../../ui/qt/Tessary ./bench_minimal_tray "${1:-20}"
