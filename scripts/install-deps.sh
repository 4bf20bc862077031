#!/usr/bin/env bash
# Installs the Debian packages Morlec needs to build and test, when they are missing.
set -euo pipefail

# qt6-base-dev brings Qt Widgets and Qt Test with their CMake packages; the offscreen
# platform plugin of the GUI tests comes with libqt6gui6, which it depends on. The drills
# that press the window's keys and buttons from outside run it on an X display of their
# own: xvfb and xdotool; the real-window test runs a small window manager there, openbox,
# and waits for it with xprop (x11-utils).
# Qt's German texts for its standard dialogs come with qt6-translations-l10n; the program's
# own translations are compiled at build time by lrelease (qt6-l10n-tools) through Qt's CMake
# functions for it (qt6-tools-dev). vesk writes to the systemd journal (libsystemd-dev). The
# Debian packages of scripts/package.sh are made with dpkg-dev, their man pages with scdoc,
# their icons with rsvg-convert (librsvg2-bin), and checked with lintian,
# desktop-file-validate (desktop-file-utils) and appstreamcli (appstream); the install test
# looks for vesk's lines with journalctl, under a journald of its own where none runs
# (systemd). The station's store is an SQLite database (libsqlite3-dev).
packages=(build-essential cmake ninja-build pkg-config git clang clang-format llvm
          libclang-rt-14-dev qt6-base-dev libre2-dev libsqlite3-dev libgtest-dev libgmock-dev
          libbenchmark-dev xvfb xdotool openbox x11-utils qt6-translations-l10n qt6-l10n-tools
          qt6-tools-dev libsystemd-dev dpkg-dev scdoc librsvg2-bin lintian desktop-file-utils
          appstream systemd)
# The GUI test of the login manager's end of the session plays logind on a bus of its own.
packages+=(dbus-daemon)
# The AT-SPI test serves the windows on an accessibility bus of its own, which the AT-SPI
# launcher starts and whose registry lists the applications (at-spi2-core).
packages+=(at-spi2-core)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
