#!/usr/bin/env bash
# Makes `apt-get source` work: when apt has no source entries yet, mirrors the Debian binary
# entries as deb-src entries once and updates the package lists.
set -euo pipefail
if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    exit 0
fi
sudo=""
if [ "$(id -u)" != "0" ]; then
    sudo="sudo"
fi
echo "Adding deb-src entries for Debian's source packages"
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        $sudo tee /etc/apt/sources.list.d/wisp-deb-src.sources >/dev/null
else
    grep -hE '^deb [^[]*debian' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' |
        $sudo tee /etc/apt/sources.list.d/wisp-deb-src.list >/dev/null
fi
$sudo apt-get update -q >/dev/null
