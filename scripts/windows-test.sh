#!/usr/bin/env bash
# The Windows leg: cross-builds the client and the core library's Windows tests (build-win/)
# with the MinGW-w64 Qt kept in ../shared/toolchains (clang as the compiler), then runs the
# tests under Wine through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/compiler-cache.sh
source scripts/windows-env.sh
sdk=$windows_sdk

# The core: the Windows build of v2ray (Debian's sources), as xray.exe with its geodata,
# for the end-to-end tests and the packages.
core_archive=../shared/toolchains/v2ray-4.34-windows-amd64.tar.xz
core_dir=$PWD/build-win/windows-core
if [ ! -f "$core_dir/.unpacked" ] || [ "$core_archive" -nt "$core_dir/.unpacked" ]; then
    rm -rf "$core_dir"
    mkdir -p "$core_dir"
    tar -xJf "$core_archive" -C "$core_dir"
    mv "$core_dir/v2ray.exe" "$core_dir/xray.exe"
    touch "$core_dir/.unpacked"
fi

# The client's build settings point at the fake service on 127.0.0.1:18090, whose Linux
# build (from build/) its test starts.
origin="http://127.0.0.1:18090"
cmake -G Ninja -S . -B build-win -DCMAKE_TOOLCHAIN_FILE="$sdk/prefix/clang-mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DVEXLORA_BENCH=OFF -DQT_MINGW_USE_WINE=ON \
      -DVEXLORA_API_BASE_URL="$origin" -DVEXLORA_UPDATE_BASE_URL="$origin" -DVEXLORA_WEBSITE_URL="$origin" \
      -DVEXLORA_IPIFY_URL="$origin" -DVEXLORA_IP_ECHO_URL="$origin" -DVEXLORA_GEOLOCATION_URL="$origin" \
      -DVEXLORA_CONNECTIVITY_URL="http://localhost:18090/generate_204" \
      -DVEXLORA_HOST_FAKE_SERVICE="$PWD/build/tools/fake-vexlora-service" -DVEXLORA_HOST_BRAND_ART="$PWD/build/tools/brand_art/vexlora-brand-art" -DVEXLORA_XRAY_DIR="$core_dir" >/dev/null
cmake --build build-win --parallel "$(nproc)"
# Every Windows test of this run shares one Wine prefix, new for the run: nothing an
# earlier run left (an installation, credentials, proxy settings) reaches this one.
windows_fresh_prefix
status=0
# One X display for the whole run: Wine's desktop process takes the display of the first
# program of the prefix, and the session-end test needs real windows.
xvfb-run -a -s "-screen 0 1500x950x24 -noreset" ctest --test-dir build-win --output-on-failure --parallel "$(nproc)" || status=$?
wineserver -k 2>/dev/null || true
exit "$status"
