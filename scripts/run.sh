#!/usr/bin/env bash
# Builds and starts the client.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export CC=clang CXX=clang++
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target vexlora

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: starting the client offscreen (set DISPLAY to see the window)."
    export QT_QPA_PLATFORM=offscreen
fi
echo "Built build/src/vexlora. Starting the client; close its window (or press Ctrl+C) to stop."
exec build/src/vexlora
