#!/usr/bin/env bash
# Builds everything twice and runs every test in each build; both must pass.
#  1. AddressSanitizer and UndefinedBehaviorSanitizer on (Debug, -O1): any sanitizer report fails its
#     test, so a green run is a clean one. Folder: $KX_TEST_BUILD_DIR, default build-test.
#  2. Optimised without sanitizers, as users build it (Release): catches what only shows once the
#     allocator reuses memory and the optimiser inlines. Folder: $KX_TEST_RELEASE_BUILD_DIR, default
#     build-rel.
# Each build folder is configured with every option it needs, so the script runs before or after the
# install command and scripts/example.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${KX_JOBS:-$(nproc)}

build=${KX_TEST_BUILD_DIR:-build-test}
echo "== sanitizer build ($build) =="
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON -DKX_BUILD_TESTS=ON -DKX_BUILD_BENCH=ON \
  -DKX_BUILD_EXAMPLES=ON -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 600

release=${KX_TEST_RELEASE_BUILD_DIR:-build-rel}
echo "== optimised build ($release) =="
cmake -S . -B "$release" -DCMAKE_BUILD_TYPE=Release -DKX_SANITIZE=OFF -DKX_BUILD_TESTS=ON -DKX_BUILD_BENCH=ON \
  -DKX_BUILD_EXAMPLES=ON
cmake --build "$release" -j"$jobs"
ctest --test-dir "$release" --output-on-failure -j"$jobs" --timeout 600
