#!/usr/bin/env bash
# The whole test suite once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (ZEF_SANITIZE=ON) into build-sanitize/ (or
# $BUILD_DIR). Any report fails the test that caused it: undefined
# behaviour stops the program, leaks are reported at its exit.
#
# Left out, and why:
#   debian_packages  builds its own release build of the sources with
#                    Debian's flags (scripts/package.sh), whatever the build
#                    it is registered in; the normal run already runs it.
# The benchmarks are not built: they are not tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-sanitize}
root=$(pwd)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEF_SANITIZE=ON -DZEF_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/scripts/sanitizer/lsan.supp:print_suppressions=0
cd "$build_dir"
ctest --output-on-failure -j "$(nproc)" --timeout 900 -E '^debian_packages$'
