#!/usr/bin/env bash
# Installs what is missing, builds the program alone (not the tests or
# benchmarks), and starts Duderud.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
# Built as scripts/test.sh builds it, so that the tests reuse every object.
source "$root/scripts/shared-flags.sh"
bash "$root/scripts/build.sh" --target duderud "$root/build" "${shared_flags[@]}"
exec "$root/build/src/app/duderud" "$@"
