#!/bin/sh
# make test-sanitize: the whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (-DNIVA_SANITIZE=ON) in build-asan, run through CTest.
# Any report fails its test: UBSan halts on the first error, ASan on any fault,
# LeakSanitizer on any leak of our own. Leaks inside the libraries named in
# tests/fuzz/lsan-third-party.supp are theirs, suppressed by library name only.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SANITIZE_BUILD:-$root/build-asan}
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/fuzz/lsan-third-party.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIVA_SANITIZE=ON >/dev/null
cmake --build "$build" -j "${JOBS:-2}"
"$root/tests/fetch-fixtures.sh"
# Tests that bring up a real SDL video driver (the program under Xvfb, SDL's
# offscreen driver): libGL and libEGL load Mesa's driver at run time and unload it at
# exit, leaving a few blocks of its own (strings, a few hundred bytes) that
# LeakSanitizer can no longer put a name to, so no suppression can single them out.
# These run with every other check; only leak detection is off, and their waits are
# stretched for the slower build.
REAL_VIDEO_ENV="ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 NIVA_TEST_SLOW=3" \
    exec "$root/scripts/run-ctest.sh" "$build" --timeout 1800
