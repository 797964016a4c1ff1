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
status=0
bash "$root/scripts/headless.sh" ctest --output-on-failure --parallel "${DUDERUD_JOBS:-$(nproc)}" "$@" ||
  status=$?
# The reader's conformance tests pass by skipping when the W3C suite is not
# there (a fresh clone), which ctest's count does not show.
suite=${DUDERUD_XMLCONF:-"$root/../shared/xmlconf"}
if [ ! -f "$suite/xmlconf-flattened.xml" ]; then
  echo "test.sh: the W3C XML Conformance Test Suite is not at $suite, so the three" \
       "JournalConformance tests were skipped; set DUDERUD_XMLCONF to its folder to run them." >&2
fi
exit "$status"
