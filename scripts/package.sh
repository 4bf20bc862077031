#!/usr/bin/env bash
# Builds the Debian packages: a release tree in build/package-tree (install prefix /usr,
# Debian's hardening flags), then CPack writes build/package/morlec_<version>_<arch>.deb
# (the program, vesk, desktop entry, icons, metadata, man pages) and
# build/package/morlec-sim_<version>_<arch>.deb (the simulators and the examples).
#   scripts/package.sh          install what is missing, build, package
# Install with: apt install ./build/package/morlec_<version>_<arch>.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

case "${1:-}" in
    "") ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "usage: scripts/package.sh" >&2; exit 2 ;;
esac

scripts/install-deps.sh
tree=build/package-tree
out=build/package

# Debian's own build flags with every hardening feature, as a package of the archive gets
# them; the file prefix map keeps the build folder out of the binaries.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags="$(dpkg-buildflags --get CXXFLAGS) -ffile-prefix-map=$root=."
cflags="$(dpkg-buildflags --get CFLAGS) -ffile-prefix-map=$root=."
ldflags="$(dpkg-buildflags --get LDFLAGS) -Wl,--as-needed"
export CC=${CC:-clang} CXX=${CXX:-clang++}

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
echo "== configure $tree (Release, prefix /usr)"
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DMORLEC_PACKAGE=ON -DMORLEC_BENCH=OFF -DMORLEC_SANITIZE= \
      -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
      "-DCMAKE_C_FLAGS=$cppflags $cflags" "-DCMAKE_CXX_FLAGS=$cppflags $cxxflags" \
      "-DCMAKE_EXE_LINKER_FLAGS=$ldflags -pie" "${launcher[@]}" >/dev/null
echo "== build the programs, man pages and icons"
cmake --build "$tree" -j "${MORLEC_PACKAGE_JOBS:-$(nproc)}" \
      --target morlec vesk wincc-sim tavrix-sim morlec_package_data
echo "== cpack"
rm -rf "$tree/deb"
(cd "$tree" && cpack -G DEB >/dev/null)
mkdir -p "$out"
rm -f "$out"/*.deb
cp "$tree"/deb/*.deb "$out"/
ls -1 "$out"/*.deb
