#!/usr/bin/env bash
# Builds the demo program in build/: build/demo/vexlora is the client with build settings
# that point at the fake service on 127.0.0.1:18080 (built beside it), and v2ray stands in
# for the core (Debian ships no Xray; v2ray speaks the same configuration and VLESS without
# REALITY). It shares every compiled file with the normal build but its build settings.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/compiler-cache.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target vexlora_demo fake-vexlora-service
