#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test the program.
# "install-deps.sh windows" installs what the Windows cross build and its tests need instead:
# MinGW-w64, Wine and the tools that fetch and unpack and build Debian's source packages (the
# Windows libraries and the DOSBox the end-to-end tests run).
# "install-deps.sh windows32" adds what a 32-bit DOSBox for Windows needs (see
# scripts/build-windows-dosbox.sh): the 32-bit MinGW-w64 compilers, Wine's 32-bit loader and
# 32-bit Mesa for SDL 1.2's DirectX driver, after enabling Debian's i386 architecture.
# "install-deps.sh staging" installs what building DOSBox Staging from source needs
# (scripts/build-staging.sh); "install-deps.sh staging-windows" what its cross build for
# Windows needs beside the "windows" packages (scripts/build-windows-staging.sh).
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config git ccache
    libsdl2-dev libsdl2-image-dev nlohmann-json3-dev libminiupnpc-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libx11-dev libxi-dev libxtst-dev
    xvfb xauth xdotool x11-utils x11-apps zenity dosbox nasm
    # A window manager for the tests of full screen and resizing, on an X server of their own.
    openbox
    clang libclang-rt-14-dev
    # scripts/check-tidy.sh
    clang-tidy
    dpkg-dev desktop-file-utils appstream lintian
    # The router test's small internet: namespaces, NAT and a UPnP router.
    iproute2 nftables miniupnpd miniupnpd-nftables miniupnpc
)
if [ "${1:-}" = "windows" ]; then
    packages=(
        cmake ninja-build git ccache xvfb xauth xdotool x11-utils
        gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
        wine wine64 dpkg-dev googletest nlohmann-json3-dev zip unzip
        nasm binutils make libsdl2-2.0-0 libsdl2-image-2.0-0
    )
fi
sudo=""
if [ "$(id -u)" != "0" ]; then
    sudo="sudo"
fi
if [ "${1:-}" = "windows32" ]; then
    packages=(
        gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
        wine32:i386 libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386
    )
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        echo "Enabling Debian's i386 architecture for Wine's 32-bit loader"
        $sudo dpkg --add-architecture i386
    fi
fi
if [ "${1:-}" = "staging-windows" ]; then
    # Beside the "windows" packages: the cross build of DOSBox Staging for Windows
    # (scripts/build-windows-staging.sh).
    packages=(meson ninja-build cmake pkg-config libz-mingw-w64-dev dpkg-dev wine wine64)
fi
if [ "${1:-}" = "staging" ]; then
    packages=(
        build-essential cmake ninja-build pkg-config meson
        libsdl2-dev libsdl2-net-dev libopusfile-dev libspeexdsp-dev libpng-dev zlib1g-dev
    )
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
