#!/bin/sh
# run-ctest.sh BUILD [CTEST-OPTION]... -- the whole suite of one build through CTest, in
# two steps, as both halves of make test run it: every test but those that bring up a
# real video driver, $JOBS at a time; then those, one at a time, with nothing beside
# them, since the launcher and window checks read the screen on a schedule that a loaded
# machine can miss. REAL_VIDEO_ENV (e.g. ASAN_OPTIONS=...) is set for the second step.
build=$1
shift
real_video='^desktop_|^Video\.Desktop'
cd "$build" || exit 1
status=0
ctest --output-on-failure -j "${JOBS:-2}" "$@" -E "$real_video" || status=1
env $REAL_VIDEO_ENV ctest --output-on-failure -j 1 "$@" -R "$real_video" || status=1
exit $status
