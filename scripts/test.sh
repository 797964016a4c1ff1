#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test in a headless session.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
# Built as scripts/run.sh builds the program, so that its objects are reused.
source "$root/scripts/shared-flags.sh"
bash "$root/scripts/build.sh" "$root/build" "${shared_flags[@]}"
cd "$root/build"
# DUDERUD_JOBS sets how many tests run at once too (all processors unless set).
bash "$root/scripts/headless.sh" ctest --output-on-failure --parallel "${DUDERUD_JOBS:-$(nproc)}" "$@"
