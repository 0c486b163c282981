#!/usr/bin/env bash
# Runs every benchmark, each printing its figures beside a baseline measured in the same
# run, as a ratio. Not part of the test run. Root: it uses network namespaces, since the
# client's ports are fixed.
#   scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build-demo.sh
source scripts/compiler-cache.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target bench_records bench_xray bench_protection vexlora-helper bench_ping bench_real_delay bench_startup bench_server_list bench_live_switch

echo "== Parsing and storing a 10,000-link subscription"
build/bench/bench_records
echo "== Connect and disconnect with the real core"
scripts/in-netns.sh build/bench/bench_xray
echo "== Whole-system mode beside proxy mode (the real helper, a VLESS server across a veth pair)"
scripts/in-netns.sh scripts/protection-env.sh build/src/helper/vexlora-helper \
    setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=+net_admin --ambient-caps=+net_admin \
    env HOME=/tmp build/bench/bench_protection
echo "== Real delay through the core: 100 and 500 servers"
scripts/in-netns.sh build/bench/bench_real_delay
echo "== Pinging 1,000 servers; one statistics query"
scripts/in-netns.sh build/bench/bench_ping
echo "== Opening the server list page with 10,000 servers"
scripts/in-netns.sh scripts/with-keyring.sh build/bench/bench_server_list
echo "== A live switch of the look and of the language on the whole signed-in window"
scripts/in-netns.sh scripts/with-keyring.sh build/bench/bench_live_switch
for servers in 500 10000; do
    echo "== Cold start and idle memory of the client program, signed in with $servers servers"
    scripts/in-netns.sh scripts/with-keyring.sh xvfb-run -a -s "-screen 0 1280x800x24" \
        build/bench/bench_startup build/demo/vexlora build/tools/fake-vexlora-service 7 "$servers"
done
