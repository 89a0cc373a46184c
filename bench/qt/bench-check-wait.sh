#!/usr/bin/env bash
# Builds the release preset and prints the longest stretch in which the
# interface thread handled no event during a check against a print server
# 2.5 s slow per answer (needs root: private cupsd).
# Usage: bench-check-wait.sh [ROUNDS] [DELAY_MS]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release -j2 --target bench_check_wait >/dev/null
build/release/bench/qt/bench_check_wait "${1:-3}" "${2:-2500}"
