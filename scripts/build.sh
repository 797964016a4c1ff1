#!/usr/bin/env bash
# Configures and builds Duderud with Ninja (through ccache when present).
# Usage: scripts/build.sh [--target name]... [build-dir] [extra cmake arguments...]
# DUDERUD_JOBS sets how many compilers run at once (all processors unless set).
# With --target only the named targets and what they link are built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=()
while [ "${1:-}" = "--target" ]; do
  targets+=(--target "$2")
  shift 2
done
build=${1:-"$root/build"}
shift || true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null

# AUTOMOC under Ninja only rescans the files it saw last time, so a source
# added to a globbed folder would never be run through moc. When the set of
# files changes, make every moc step run again.
folders=()
for f in src tests bench fuzz; do [ -d "$root/$f" ] && folders+=("$f"); done
list=$(cd "$root" && find "${folders[@]}" -name '*.cpp' -o -name '*.h' | sort | md5sum)
if [ "$(cat "$build/.source-list" 2>/dev/null)" != "$list" ]; then
  find "$build" -path '*_autogen/timestamp' -delete
  echo "$list" > "$build/.source-list"
fi

cmake --build "$build" --parallel "${DUDERUD_JOBS:-$(nproc)}" "${targets[@]}"
