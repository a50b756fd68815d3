# common.sh -- what the desktop test scripts share, sourced after they set CASE (named in
# the failure line), TOOLS (the commands they need) and SHOTS (the screenshot folder):
# the tool check (exit 77 when one is missing), a work folder removed at exit with every
# process the script started (PID the program, HPID a helper, XPID the X server), the
# failure line with what the program printed, and waiting for the program to end.

for tool in $TOOLS; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$SHOTS"
WORK=$(mktemp -d)
XPID= PID= HPID=
cleanup() {
    # A program still running when the script ends is killed outright.
    [ -n "$PID" ] && kill -9 "$PID" 2>/dev/null
    [ -n "$HPID" ] && kill "$HPID" 2>/dev/null
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL ($CASE): $*"
    # The end of what the program and the X server wrote, never more than 100 lines each.
    for log in program xvfb; do
        [ -s "$WORK/$log.log" ] || continue
        n=$(wc -l <"$WORK/$log.log")
        [ "$n" -gt 100 ] && echo "  ($log: the last 100 of $n lines)"
        tail -n 100 "$WORK/$log.log" | cut -c 1-300 | sed "s/^/  $log: /"
    done
    exit 1
}

# Runs the command $2... every 50 ms until it succeeds, for up to $1 seconds (stretched
# as WaitExit's); false when it never did. The checks after it say what was wrong.
Poll() {
    limit=$(($1 * 20 * ${NIVA_TEST_SLOW:-1}))
    shift
    for _ in $(seq $limit); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# Waits up to $1 seconds for the program to end; CODE is its exit code, or "timeout".
# NIVA_TEST_SLOW stretches the waits for slow builds (the sanitizer run sets it).
WaitExit() {
    CODE=timeout
    for _ in $(seq $(($1 * 20 * ${NIVA_TEST_SLOW:-1}))); do
        if ! kill -0 "$PID" 2>/dev/null; then
            wait "$PID"
            CODE=$?
            PID=
            return
        fi
        sleep 0.05
    done
}
