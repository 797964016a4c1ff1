#!/usr/bin/env bash
# Installs what is missing, builds the program alone (not the tests or
# benchmarks), and starts Duderud.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" --target duderud "$root/build"
exec "$root/build/src/app/duderud" "$@"
