#!/usr/bin/env bash
# Builds the library and runs the main example, which draws its curves to $build/kx_example.svg and
# writes its surfaces' view meshes to $build/kx_example.obj. Configures everything it needs itself, so
# it runs before or after the install command and scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${KX_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKX_SANITIZE=OFF -DKX_BUILD_EXAMPLES=ON \
  -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF
cmake --build "$build" -j"${KX_JOBS:-$(nproc)}" --target kx_example
"$build"/examples/kx_example "$build"/kx_example.svg "$build"/kx_example.obj
