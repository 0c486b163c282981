#!/usr/bin/env bash
# Installs the Debian 12 packages the client and its tests need; skips what is there.
set -euo pipefail

packages=(
    cmake ninja-build clang g++ pkg-config
    qt6-base-dev qt6-svg-dev qt6-httpserver-dev qt6-l10n-tools qt6-tools-dev qcoro-qt6-dev qtkeychain-qt6-dev nlohmann-json3-dev
    libbenchmark-dev libclang-rt-14-dev
    v2ray gnome-keyring libsecret-tools dbus dbus-x11 libglib2.0-bin libglib2.0-dev gsettings-desktop-schemas
    xvfb xauth fonts-dejavu-core fonts-noto-color-emoji openssl iproute2 util-linux
    libkf5config-bin g++-mingw-w64-x86-64-posix python3-pyatspi at-spi2-core procps dpkg-dev
    wine wine64 nsis unzip x11-utils ccache e2fsprogs fonts-wine netpbm x11-apps xdotool
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "All ${#packages[@]} packages are installed."
    exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "Installed ${#missing[@]} packages."
