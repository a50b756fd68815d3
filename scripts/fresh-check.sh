#!/bin/sh
# Tries the README's two commands on a fresh Debian machine of a release:
#   scripts/fresh-check.sh bookworm|trixie|forky|sid
# As root, with debootstrap: makes a minimal chroot of the release (FRESH_DIR, by
# default /var/tmp/nivaflare-fresh/RELEASE, made anew), adds git and make as the README
# asks, clones this repository's checked-out commit into it, runs `make run` (no display
# there: it must build, then say so) and `make test`, and prints what each cost: packages
# installed, their download and installed sizes, and the time. The mirror is the one this
# machine's apt uses (MIRROR overrides it). make test runs in a network namespace of its own,
# so two releases can be checked side by side. Exit status: that of `make test`.
set -eu
suite=${1:-}
case "$suite" in
    bookworm|trixie|forky|sid) ;;
    *) echo "usage: scripts/fresh-check.sh bookworm|trixie|forky|sid" >&2; exit 2 ;;
esac
[ "$(id -u)" = 0 ] || { echo "fresh-check: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
here=$(cd "$(dirname "$0")/.." && pwd)
root=${FRESH_DIR:-/var/tmp/nivaflare-fresh/$suite}
command -v debootstrap >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null

# The first Debian archive this machine's apt reads from (deb822 or one-line sources).
mirror=${MIRROR:-$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
                   sed -n 's/^URIs: *\([^ ]*\).*/\1/p' | grep -v security | head -n 1)}
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\) .*/\2/p' /etc/apt/sources.list 2>/dev/null |
                              grep -v security | head -n 1)
[ -n "$mirror" ] || { echo "fresh-check: no Debian mirror in /etc/apt; set MIRROR" >&2; exit 1; }

unmount() {
    for m in dev/shm dev/pts dev sys proc; do
        mountpoint -q "$root/$m" 2>/dev/null && umount -l "$root/$m"
    done
    return 0
}
trap unmount EXIT
unmount
rm -rf "$root"
mkdir -p "$root"

now() { date +%s; }
# Packages installed, the .deb files apt fetched (bytes) and the installed size (KiB).
packages() { chroot "$root" dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed'; }
fetched() { du -cb "$root"/var/cache/apt/archives/*.deb 2>/dev/null | tail -n 1 | cut -f1; }
installed() { chroot "$root" dpkg-query -W -f='${Status} ${Installed-Size}\n' |
              awk '/install ok installed/ { s += $NF } END { print s + 0 }'; }
mb() { awk -v b="$1" 'BEGIN { printf "%.0f MB", b / 1e6 }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.0f MiB", k / 1024 }'; }
# One line of figures for a step: what it added over the state before it.
report() {
    printf '%-10s %4d packages, %s to download, %s on disk, %d s\n' "$1" \
        $(($(packages) - $2)) "$(mb $(($(fetched) - $3)))" "$(mib $(($(installed) - $4)))" "$5"
}

echo "fresh-check: debootstrap --variant=minbase $suite"
t=$(now)
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -n 20 "$root.debootstrap.log" >&2; exit 1; }
echo "fresh-check: minimal $suite in $(($(now) - t)) s, $(packages) packages"
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs shm "$root/dev/shm"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# Keep what apt fetches, so the download sizes can be read off its cache.
rm -f "$root"/etc/apt/apt.conf.d/docker-clean
# Testing and unstable Release files expire within a week; a mirror that is a dated copy
# serves them expired, and apt then refuses the whole archive.
case "$suite" in
    forky|sid) echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/90-fresh-check" ;;
esac
in_root() { chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb LANG=C.UTF-8 "$@"; }

in_root sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq git make' >/dev/null 2>&1
in_root apt-get clean
git clone -q "$here" "$root/root/nivaflare"
echo "fresh-check: commit $(git -C "$root/root/nivaflare" rev-parse --short HEAD), $(packages) packages with git and make"

p=$(packages) f=$(fetched) i=$(installed) t=$(now)
set +e
in_root sh -c 'cd /root/nivaflare && make run' >"$root.run.log" 2>&1
run=$?
set -e
run_s=$(($(now) - t))
echo "fresh-check: make run exited $run; its last lines:"
tail -n 3 "$root.run.log" | sed 's/^/    /'
[ -x "$root/root/nivaflare/build/nivaflare" ] || { echo "fresh-check: make run did not build the show" >&2; exit 1; }
run_line=$(report "make run" "$p" "$f" "$i" "$run_s")

p=$(packages) f=$(fetched) i=$(installed) t=$(now)
set +e
# What make test downloads (its packages, the test media, the browser libraries' Debian
# sources) first, on the network; then make
# test itself in a network namespace of its own, where nothing else is to download and the
# X servers of its desktop tests cannot meet another chroot's or this machine's (X's
# abstract sockets belong to the network namespace, not to the file system).
in_root sh -c 'cd /root/nivaflare && make setup && tests/fetch-fixtures.sh && scripts/web/fetch-sources.sh' \
        >"$root.test.log" 2>&1 &&
    unshare --net sh -c '
        # Loopback up from this side: a minimal chroot has no ip, and the browser tests
        # talk to their browser over 127.0.0.1.
        ip link set lo up
        exec chroot "$1" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb LANG=C.UTF-8 \
            sh -c "cd /root/nivaflare && make test"' sh "$root" >>"$root.test.log" 2>&1
test=$?
set -e
test_line=$(report "make test" "$p" "$f" "$i" "$(($(now) - t))")
echo "fresh-check: make test exited $test; its last lines (whole log: $root.test.log):"
tail -n 5 "$root.test.log" | sed 's/^/    /'
echo "fresh-check: $suite figures"
echo "    $run_line"
echo "    $test_line"
exit $test
