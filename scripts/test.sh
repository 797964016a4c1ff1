#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test in a headless session.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
# The tests need no debugging information: without it the build writes a
# fraction of the bytes and takes a good part less time on a small machine.
# A unity build (sources compiled in batches) saves some 70 % of the
# compilers' processor time; a folder configured with -DCMAKE_UNITY_BUILD=OFF
# to check the units one by one goes back to batches here.
bash "$root/scripts/build.sh" "$root/build" -DDUDERUD_BUILD_BENCH=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_UNITY_BUILD=ON
cd "$root/build"
# DUDERUD_JOBS sets how many tests run at once too (all processors unless set).
bash "$root/scripts/headless.sh" ctest --output-on-failure --parallel "${DUDERUD_JOBS:-$(nproc)}" "$@"
