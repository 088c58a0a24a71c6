#!/usr/bin/env bash
# Builds the unit, GL and sound tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# ./build-asan and runs them (extra arguments go to ctest). Non-zero on any failing test and
# on any sanitizer report that tests/sanitizers/ does not suppress.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash tools/setup.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_SANITIZE=ON
cmake --build build-asan --target unit_tests gl_tests sound_tests
source tools/display.sh

supp=$root/tests/sanitizers
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1
export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cd build-asan
ctest --output-on-failure --timeout 900 -j2 -L 'unit|gl|sound' "$@"
