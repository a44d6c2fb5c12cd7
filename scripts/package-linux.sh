#!/usr/bin/env bash
# Builds the Debian package build/linux/wisp_VERSION_amd64.deb: an optimised build that logs
# to a file (WISP_DEBUG=OFF), installed under /usr with the executable stripped, the artwork
# in /usr/share/wisp, desktop entry, icons, AppStream data, manual page, copyright and
# changelog, built with dpkg-buildflags' flags (hardening on). Depends come from the
# libraries the program links (dpkg-shlibdeps).
# With --check the package's files are checked by desktop-file-validate, appstreamcli and
# lintian, whose output is printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/linux"
check=0
[ "${1:-}" = --check ] && check=1

# Built with the flags a Debian package build uses, hardening included: fortified C library
# calls, stack protection, and a relocation table made read-only after immediate binding.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWISP_DEBUG=OFF \
    -DWISP_BUILD_TESTS=OFF -DWISP_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" --target wisp wisp_assets wisp_icons

version=$(sed -n 's/^project(wisp VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
arch=$(dpkg --print-architecture)
stage="$build/stage"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr --strip >/dev/null

doc="$stage/usr/share/doc/wisp"
mkdir -p "$doc" "$stage/DEBIAN"
cp "$root/packaging/linux/copyright" "$doc/copyright"
gzip -9n <"$root/packaging/linux/changelog" >"$doc/changelog.gz"
gzip -9n "$stage/usr/share/man/man1/wisp.1"
# Files as dpkg expects them: readable by all, the program executable.
find "$stage/usr" -type d -exec chmod 0755 {} +
find "$stage/usr" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/bin/wisp"

# The libraries the program links, as package dependencies.
mkdir -p "$build/shlibs/debian"
printf 'Source: wisp\n\nPackage: wisp\nArchitecture: any\n' >"$build/shlibs/debian/control"
depends=$(cd "$build/shlibs" && dpkg-shlibdeps -O "$stage/usr/bin/wisp" | sed -n 's/^shlibs:Depends=//p')

# The maintainer is the one the package's changelog names.
maintainer=$(sed -n 's/^ -- \(.*>\)  .*/\1/p' "$root/packaging/linux/changelog" | head -n1)
size=$(du -sk --apparent-size "$stage/usr" | cut -f1)
cat >"$stage/DEBIAN/control" <<CONTROL
Package: wisp
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Recommends: dosbox, zenity
Section: misc
Priority: optional
Description: front-end and live companion for One Must Fall 2097 in DOSBox
 Wisp starts the DOS fighting game One Must Fall 2097 in DOSBox: the normal
 game, two-player versus matches with named pilots, a training mode with a
 dummy that plays back recorded moves, the game's setup program and recorded
 replays. It writes DOSBox's configuration and key map from its own settings
 and turns game pad input into keys for DOSBox.
CONTROL
(cd "$stage" && find usr -type f -printf '%P\n' | sort | sed 's#^#usr/#' | xargs md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb="$build/wisp_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"

if [ $check = 1 ]; then
    echo "--- desktop-file-validate"
    desktop-file-validate "$stage/usr/share/applications/wisp.desktop" && echo "passed"
    echo "--- appstreamcli validate --no-net"
    appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml
    echo "--- lintian"
    lintian --fail-on error "$deb" && echo "no errors"
fi
