#!/usr/bin/env bash
# The packages as a station gets them: builds them (scripts/package.sh), checks them with
# lintian, desktop-file-validate and appstreamcli, installs them on this machine with apt,
# asks every installed program for its version, plays the demo's shift against the
# installed programs (scripts/demo.sh --installed, the program folder under a temporary
# XDG_CONFIG_HOME) with vesk's lines sent to the systemd journal, then purges the packages
# and checks that nothing of them is left outside the user's folders.
#
# The journal: where journald runs, the demo's lines are looked up in it. Where it does
# not (a container without systemd), the shift runs in a mount namespace of its own with a
# journald started for it, where unshare is allowed; else the journal is not checked, and
# the test says so.
#
# Needs root (apt-get install and purge); CI runs it after scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

fail() {
    echo "install-test: FAILED: $*" >&2
    exit 1
}

if [ "$(id -u)" -ne 0 ]; then
    echo "install-test: needs root, to install and purge the packages" >&2
    exit 2
fi

echo "== packages"
scripts/package.sh
main_deb=$(ls build/package/morlec_*.deb)
sim_deb=$(ls build/package/morlec-sim_*.deb)
version=$(dpkg-deb -f "$main_deb" Version)
upstream=${version%-*}
# A run that was stopped halfway may have left the packages installed: they go first, so
# that this run installs exactly what it built.
for p in morlec morlec-sim; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "installed"; then
        echo "-- $p is installed from before: purging it first"
        apt-get -o DPkg::Lock::Timeout=900 purge -y -qq "$p" >/dev/null
    fi
done
checks=0

echo "== lintian"
# The warnings that are left, each for its reason: the packages are not uploaded to
# Debian, so no bug of the archive ("intent to package") is closed by the first entry.
expected_warnings="initial-upload-closes-no-bugs"
lintian_out=$(lintian "$main_deb" "$sim_deb" 2>&1 | grep -v '^running with root privileges' || true)
[ -z "$lintian_out" ] || printf '%s\n' "$lintian_out"
if printf '%s\n' "$lintian_out" | grep -q '^E: '; then
    fail "lintian reports errors"
fi
unexpected=$(printf '%s\n' "$lintian_out" | awk '/^W: / { print $3 }' |
             grep -vxF -e "$expected_warnings" || true)
[ -z "$unexpected" ] || fail "lintian warns of: $unexpected"
checks=$((checks + 1))

echo "== the package's relations"
# Qt's standard dialogs are German only with Qt's translations.
dpkg-deb -f "$main_deb" Recommends | grep -qw qt6-translations-l10n ||
    fail "morlec does not recommend qt6-translations-l10n"
checks=$((checks + 1))

echo "== desktop entry and AppStream metadata"
unpacked=$(mktemp -d -t morlec-deb-XXXXXX)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$main_deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
checks=$((checks + 1))

echo "== apt-get install"
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends \
    "$root/$main_deb" "$root/$sim_deb" >/dev/null
files=$(mktemp -t morlec-files-XXXXXX)
trap 'rm -rf "$unpacked" "$files"' EXIT
dpkg -L morlec morlec-sim | sort -u >"$files"
checks=$((checks + 1))
purged=0
purge() {
    [ "$purged" = 1 ] && return 0
    purged=1
    apt-get -o DPkg::Lock::Timeout=900 purge -y -qq morlec morlec-sim >/dev/null
}
# Whatever goes wrong, the machine is left without the packages.
trap 'purge || true; rm -rf "$unpacked" "$files"' EXIT

echo "== the installed programs"
for p in morlec vesk wincc-sim tavrix-sim; do
    [ "$(command -v "$p")" = "/usr/bin/$p" ] || fail "$p is not /usr/bin/$p on the PATH"
    answer=$("/usr/bin/$p" --version) || fail "$p --version failed"
    [ "$answer" = "$p $upstream" ] || fail "$p --version says \"$answer\", not \"$p $upstream\""
    echo "   $answer"
    if command -v man >/dev/null; then
        man -w "$p" >/dev/null 2>&1 || fail "no man page for $p"
    fi
done
checks=$((checks + 1))

echo "== the user's guide"
[ -f /usr/share/doc/morlec/guide.md ] || fail "the package holds no guide.md"
for shot in $(grep -o 'guide/guide-[a-z-]*\.png' /usr/share/doc/morlec/guide.md | sort -u); do
    [ -f "/usr/share/doc/morlec/$shot" ] || fail "the guide's $shot is not installed"
done
checks=$((checks + 1))

if command -v systemd-analyze >/dev/null; then
    # The unit's syntax, its program and its man pages; it is a user unit, and the checks
    # are the same for the system's manager.
    systemd-analyze verify /usr/lib/systemd/user/morlec-vesk.service ||
        fail "systemd-analyze finds fault with morlec-vesk.service"
    checks=$((checks + 1))
fi

echo "== the demo's shift against the installed programs"
run_demo_with_own_journal() {
    # A mount namespace whose /run/systemd and /run/log are its own: the journald started
    # in it serves only the shift, and goes with the namespace.
    unshare --mount --propagation private bash -c '
        set -e
        mkdir -p /run/log /run/systemd
        mount -t tmpfs -o mode=755 none /run/systemd
        mount -t tmpfs -o mode=755 none /run/log
        /lib/systemd/systemd-journald >/dev/null 2>&1 &
        journald=$!
        for _ in $(seq 100); do [ -S /run/systemd/journal/socket ] && break; sleep 0.1; done
        status=0
        scripts/demo.sh --installed --journal || status=$?
        kill "$journald"
        wait "$journald" || true
        exit "$status"'
}
if [ -S /run/systemd/journal/socket ]; then
    echo "-- journald runs here: the demo's lines go to the system's journal"
    scripts/demo.sh --installed --journal
elif [ -x /lib/systemd/systemd-journald ] && command -v unshare >/dev/null &&
     unshare --mount --propagation private true 2>/dev/null; then
    echo "-- systemd does not run here (PID 1 is $(cat /proc/1/comm)): the shift runs in a" \
         "mount namespace with a journald of its own"
    run_demo_with_own_journal
else
    echo "-- systemd does not run here and no journald can be started for the test:" \
         "the forwarding to the journal is NOT checked"
    scripts/demo.sh --installed
fi
checks=$((checks + 1))

echo "== purge"
purge
for p in morlec morlec-sim; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "installed"; then
        fail "$p is still installed after the purge"
    fi
done
left=()
while IFS= read -r path; do
    [ -n "$path" ] && [ -e "$path" ] || continue
    # A folder that another package owns too (/usr/bin, /usr/share/icons/...) stays.
    if [ -d "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then continue; fi
    left+=("$path")
done <"$files"
while IFS= read -r path; do
    left+=("$path")
done < <(find /usr /etc /var/lib /opt -xdev \( -name 'morlec*' -o -name 'vesk' -o \
             -name 'vesk.*' -o -name 'wincc-sim*' -o -name 'tavrix-sim*' \) 2>/dev/null)
if [ ${#left[@]} -gt 0 ]; then
    printf '   %s\n' "${left[@]}" >&2
    fail "the purge left files of the packages behind"
fi
echo "   nothing of morlec or morlec-sim is left outside the user's folders"
checks=$((checks + 1))
echo "== the install test passed"
echo "install-test: $checks passed, 0 failed"
