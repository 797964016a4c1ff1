#!/usr/bin/env bash
# Builds Duderud and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own, then runs the
# whole suite in the headless session. Any finding fails the test that made it.
# Usage: scripts/sanitize.sh [build-dir] [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-sanitize"}
shift || true

bash "$root/scripts/install-deps.sh"
sanitizers="-fsanitize=address,undefined"
bash "$root/scripts/build.sh" "$build" -DDUDERUD_BUILD_TESTS=ON -DDUDERUD_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$sanitizers -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers"

# The allocation-failure tests ask for more memory than exists and expect
# null, not the sanitizer's report. Leaks are reported when each test
# program ends. (strict_string_checks stays off: Qt's X11 keyboard library
# hands strndup a buffer without a terminating zero, which is allowed.)
export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks inside system libraries are listed, each with its reason, in lsan.supp;
# matching them needs whole stacks, hence the slow unwinder on malloc above
# (engine_help, which meets none of them, takes the fast one: see
# tests/engine/help/CMakeLists.txt).
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
cd "$build"
bash "$root/scripts/headless.sh" ctest --output-on-failure --parallel "$(nproc)" "$@"
