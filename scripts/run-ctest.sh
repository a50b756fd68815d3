#!/bin/sh
# run-ctest.sh BUILD [CTEST-OPTION]... -- the whole suite of one build through CTest, in
# two steps, as both halves of make test run it: every test but those that bring up a
# real video driver, $JOBS at a time; then those, with nothing else beside them, since
# the launcher and window checks read the screen on a schedule that a loaded machine can
# miss: each on a virtual X server of its own, $JOBS / 3 at a time (1 to 4).
# REAL_VIDEO_ENV (e.g. ASAN_OPTIONS=...) is set for the second step.
build=$1
shift
real_video='^desktop_|^Video\.Desktop'
cd "$build" || exit 1
status=0
ctest --output-on-failure -j "${JOBS:-2}" "$@" -E "$real_video" || status=1
real_jobs=$((${JOBS:-2} / 3))
[ $real_jobs -lt 1 ] && real_jobs=1
[ $real_jobs -gt 4 ] && real_jobs=4
env $REAL_VIDEO_ENV ctest --output-on-failure -j $real_jobs "$@" -R "$real_video" || status=1
exit $status
