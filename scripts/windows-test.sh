#!/usr/bin/env bash
# The Windows leg: cross-builds the client and the core library's Windows tests (build-win/)
# with the MinGW-w64 Qt kept in ../shared/toolchains (clang as the compiler), then runs the
# tests under Wine through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

archive=../shared/toolchains/qt6.4.2-mingw64-prefix.tar.xz
sdk=$PWD/build-win-sdk
if [ ! -f "$sdk/prefix/clang-mingw-w64-x86_64.cmake" ]; then
    rm -rf "$sdk"
    mkdir -p "$sdk"
    tar -xJf "$archive" -C "$sdk"
fi

export WINEPREFIX=$sdk/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
fi

# The client's build settings point at the fake service on 127.0.0.1:18090, whose Linux
# build (from build-demo/) its test starts.
origin="http://127.0.0.1:18090"
cmake -G Ninja -S . -B build-win -DCMAKE_TOOLCHAIN_FILE="$sdk/prefix/clang-mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DVEXLORA_BENCH=OFF -DQT_MINGW_USE_WINE=ON \
      -DVEXLORA_API_BASE_URL="$origin" -DVEXLORA_UPDATE_BASE_URL="$origin" -DVEXLORA_WEBSITE_URL="$origin" \
      -DVEXLORA_IPIFY_URL="$origin" -DVEXLORA_IP_ECHO_URL="$origin" -DVEXLORA_GEOLOCATION_URL="$origin" \
      -DVEXLORA_CONNECTIVITY_URL="http://localhost:18090/generate_204" \
      -DVEXLORA_HOST_FAKE_SERVICE="$PWD/build-demo/tools/fake-vexlora-service" >/dev/null
cmake --build build-win --parallel "$(nproc)"
status=0
# One X display for the whole run: Wine's desktop process takes the display of the first
# program of the prefix, and the session-end test needs real windows.
wineserver -k 2>/dev/null || true
xvfb-run -a ctest --test-dir build-win --output-on-failure --parallel "$(nproc)" || status=$?
wineserver -k 2>/dev/null || true
exit "$status"
