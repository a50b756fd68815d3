# common.sh -- what the desktop test scripts share, sourced after they set CASE (named in
# the failure line), TOOLS (the commands they need) and SHOTS (the screenshot folder):
# the tool check (exit 77 when one is missing), a work folder removed at exit with every
# process the script started (PID the program, HPID a helper, XPID the X server), the
# failure line with the end of what the program printed, and waiting for the program to end.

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
# The last 100 lines of a log, each cut at 400 characters.
LogTail() { tail -n 100 "$1" | cut -c1-400; }

# What the program printed is shown up to its last 100 lines: a program stuck in a loop
# of complaints must not fill the disk with the test's log.
fail() {
    echo "FAIL ($CASE): $*"
    if [ -f "$WORK/program.log" ]; then
        lines=$(wc -l < "$WORK/program.log")
        [ "$lines" -gt 100 ] && echo "  ($((lines - 100)) earlier lines of the program's output left out)"
        LogTail "$WORK/program.log" | sed 's/^/  program: /'
    fi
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
