#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test in a headless session.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build" -DDUDERUD_BUILD_BENCH=ON
cd "$root/build"
bash "$root/scripts/headless.sh" ctest --output-on-failure --parallel "$(nproc)" "$@"
