#!/bin/sh
# scripts/setup.sh as a normal user, against the real packages.txt, with a PATH of
# stand-ins: dpkg-query reports every package installed but those in $MISSING, id
# says uid 1000, apt-get and sudo only log how they were called. Checks which set
# each target asks for, the message without sudo, and one sudo call that keeps the
# non-interactive front end.
set -u
root=${1:?usage: test-setup.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir -p "$bin"
for tool in sh awk wc dirname cat env; do
    ln -s "$(command -v $tool)" "$bin/$tool"
done
cat >"$bin/dpkg-query" <<'STUB'
#!/bin/sh
for p; do :; done
case " $MISSING " in *" $p "*) echo "dpkg-query: no packages found matching $p" >&2; exit 1 ;; esac
printf 'install ok installed'
STUB
cat >"$bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-unset} $*" >>"$LOG"
STUB
printf '#!/bin/sh\necho 1000\n' >"$bin/id"
cat >"$work/sudo" <<'STUB'
#!/bin/sh
echo "sudo $1 $2" >>"$LOG"
[ -n "${SUDO_FAILS:-}" ] && exit 1
DEBIAN_FRONTEND= exec "$@"
STUB
chmod +x "$bin"/* "$work/sudo"

failures=0
# run SET MISSING SUDO(yes/no/fails) WANT_STATUS STDERR_WORDS... : one case.
check() {
    set_=$1 missing=$2 sudo=$3 want=$4
    shift 4
    rm -f "$bin/sudo" "$work/log"
    [ "$sudo" = no ] || ln -s "$work/sudo" "$bin/sudo"
    fails=""
    [ "$sudo" = fails ] && fails=1
    PATH=$bin MISSING=$missing LOG=$work/log SUDO_FAILS=$fails \
        "$bin/sh" "$root/scripts/setup.sh" $set_ >"$work/out" 2>"$work/err"
    status=$?
    name="setup.sh $set_ missing='$missing' sudo=$sudo"
    ok=1
    [ "$status" = "$want" ] || { echo "FAIL $name: exit $status, want $want"; ok=0; }
    for w; do
        grep -qF -- "$w" "$work/err" || { echo "FAIL $name: stderr lacks '$w'"; ok=0; }
    done
    if [ "$ok" = 0 ]; then
        failures=$((failures + 1))
        sed 's/^/  stderr: /' "$work/err"
    fi
}

# Nothing missing, or only a test package when the show alone is wanted: silent, no apt.
for case in 'run ""' 'run "valgrind xvfb"' 'all ""'; do
    eval "check $case yes 0"
    if [ -s "$work/out" ] || [ -s "$work/err" ] || [ -e "$work/log" ]; then
        echo "FAIL: setup.sh $case: output or apt calls with nothing to install"; failures=$((failures + 1))
    fi
done

# No sudo: the missing packages, the root command, the make target; exit 1, no apt.
check run "cmake libsdl2-dev valgrind" no 1 "missing Debian packages (2): cmake libsdl2-dev" \
    "apt-get install --no-install-recommends cmake libsdl2-dev" "make setup-run" "sudo is not installed"
[ -e "$work/log" ] && { echo "FAIL: apt-get called without root"; failures=$((failures + 1)); }
grep -q valgrind "$work/err" && { echo "FAIL: a test package named for make run"; failures=$((failures + 1)); }
check all "libsdl2-dev valgrind" no 1 "missing Debian packages (2): libsdl2-dev valgrind" \
    "apt-get install --no-install-recommends libsdl2-dev valgrind" "make setup"

# With sudo: one call, through env, and apt sees the non-interactive front end.
check all "cmake ffmpeg" yes 0
if [ "$(grep -sc '^sudo' "$work/log")" != 1 ] || ! grep -q '^sudo env DEBIAN_FRONTEND=noninteractive' "$work/log" ||
   ! grep -q '^apt-get DEBIAN_FRONTEND=noninteractive update' "$work/log" ||
   ! grep -q '^apt-get DEBIAN_FRONTEND=noninteractive install .* cmake ffmpeg$' "$work/log"; then
    echo "FAIL: sudo install calls:"; sed 's/^/  /' "$work/log"; failures=$((failures + 1))
fi
# An either-or line: met by its second package alone; with neither, the first is named.
check all "pulseaudio" no 0
check all "pulseaudio pipewire-pulse" no 1 "missing Debian packages (1): pulseaudio" \
    "apt-get install --no-install-recommends pulseaudio"
grep -q pipewire "$work/err" && { echo "FAIL: the second choice named too"; failures=$((failures + 1)); }

# sudo refused: the same message as without it.
check run "cmake" fails 1 "sudo could not install them" "apt-get install --no-install-recommends cmake"

[ "$failures" = 0 ] && echo "setup.sh: all cases pass"
[ "$failures" = 0 ]
