#!/usr/bin/env bash
# Soak test, not part of the test run: 500 connect/disconnect cycles of the built demo
# client with the real core (v2ray), driven through its window; checks that no core,
# temporary folder or file descriptor is left over and prints the figures.
# Usage: scripts/soak.sh [cycles]       (root: it uses a network namespace)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build-demo.sh
export VEXLORA_SOAK_CYCLES=${1:-500}
exec scripts/in-netns.sh scripts/with-keyring.sh /usr/bin/python3 tests/e2e/client_e2e.py \
    build/demo/vexlora build/tools/fake-vexlora-service soak
