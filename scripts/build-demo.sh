#!/usr/bin/env bash
# Builds the client for the demo stack in build-demo/: its build settings point at the
# fake service on 127.0.0.1:18080, and v2ray stands in for the core (Debian ships no
# Xray; v2ray speaks the same configuration and VLESS without REALITY).
set -euo pipefail
cd "$(dirname "$0")/.."
origin="http://127.0.0.1:18080"
# The health checks ask by name: an address on loopback would go direct (the routing
# sends private addresses around the tunnel), a name travels through the server.
connectivity="http://localhost:18080/generate_204"
export CC=clang CXX=clang++
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXLORA_TESTS=OFF -DVEXLORA_BENCH=OFF \
      -DVEXLORA_API_BASE_URL="$origin" -DVEXLORA_UPDATE_BASE_URL="$origin" -DVEXLORA_WEBSITE_URL="$origin" \
      -DVEXLORA_IPIFY_URL="$origin" -DVEXLORA_IP_ECHO_URL="$origin" -DVEXLORA_GEOLOCATION_URL="$origin" \
      -DVEXLORA_CONNECTIVITY_URL="$connectivity" >/dev/null
cmake --build build-demo --parallel "$(nproc)" --target vexlora fake-vexlora-service
mkdir -p build-demo/src/assets/xray
ln -sf "$(command -v v2ray)" build-demo/src/assets/xray/xray
