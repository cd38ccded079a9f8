#!/usr/bin/env bash
# Builds the library and runs the main example, which draws its curves to $build/kx_example.svg.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${KX_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target kx_example
"$build"/examples/kx_example "$build"/kx_example.svg
