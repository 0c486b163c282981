#!/usr/bin/env bash
# The Windows client itself under Wine (offscreen), against the Linux build of the fake
# service on loopback. The access key is left in the credential store as a signed-in run
# leaves it, with auto-connect on: the client signs in with it at start, lists and measures
# the servers, connects by itself and fails with the core missing (no Windows build of the
# core can be had here); its log is written under %LOCALAPPDATA%\Vexlora\logs.
# Usage: windows-client-test.sh CLIENT_EXE SEED_EXE FAKE_SERVICE WINE_RUNNER
# The client's build settings must point at http://127.0.0.1:18090 (scripts/windows-test.sh).
set -euo pipefail
client=$1 seed=$2 service=$3 wine_run=$4
: "${WINEPREFIX:?the Wine prefix of the build}"
port=18090 server_port=18491 down_port=18492
scratch=$(mktemp -d)
pids=()
finish() {
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    "$wine_run" "$seed" clear >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap finish EXIT
fail() { echo "FAIL: $*"; echo "--- the client's log:"; cat "$log" 2>/dev/null || true; exit 1; }

key="wine-$(openssl rand -hex 6)"
user_id=$(cat /proc/sys/kernel/random/uuid)
link_up="vless://$user_id@127.0.0.1:$server_port?security=none&type=tcp#Wine%20Amsterdam"
link_down="vless://$user_id@127.0.0.1:$down_port?security=none&type=tcp#Wine%20Frankfurt"
cat > "$scratch/accounts.json" <<JSON
{
  "accounts": {
    "$key": {"body": {
      "isFound": true,
      "user": {"shortUuid": "$key", "daysLeft": 30, "trafficUsed": "1 GB", "trafficLimit": "100 GB",
               "username": "wine-user", "expiresAt": "2030-01-01T00:00:00.000Z", "isActive": true,
               "userStatus": "ACTIVE", "trafficLimitStrategy": "MONTHLY"},
      "links": ["$link_up", "$link_down"],
      "ssConfLinks": {},
      "subscriptionUrl": "http://127.0.0.1:$port/sub"
    }}
  },
  "unknownKey": {"status": 404, "body": ""},
  "updates": {"body": {"need_update": false, "force_update": false, "current_version": "1.0.0", "latest_version": "1.0.0"}}
}
JSON
"$service" --port "$port" --accounts "$scratch/accounts.json" >"$scratch/service.log" 2>&1 &
pids+=($!)
# A server that answers the latency probe (nothing listens on the other one).
python3 -c "import socket,time; s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(('127.0.0.1', $server_port)); s.listen(64); time.sleep(600)" &
pids+=($!)
for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$server_port") 2>/dev/null; then
        break
    fi
    sleep 0.1
done

rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Local/Vexlora
"$wine_run" "$seed" seed "$key" "$link_up" "$link_down" || fail "the credential and settings could not be seeded"
unset LOCALAPPDATA
"$wine_run" "$client" >"$scratch/client.out" 2>&1 &
client_pid=$!
pids+=("$client_pid")
log=
started=$(date +%s)
while :; do
    log=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/Vexlora/logs/app.log 2>/dev/null | head -n 1 || true)
    if [ -n "$log" ] && grep -q "xray.exe не найден" "$log"; then
        break
    fi
    kill -0 "$client_pid" 2>/dev/null || { cat "$scratch/client.out"; fail "the client ended by itself"; }
    [ $(( $(date +%s) - started )) -lt 90 ] || fail "no connect attempt within 90 s"
    sleep 0.5
done
sleep 1 # the lines after the failure

grep -q "Ping to Wine Amsterdam" "$log" || fail "the reachable server was not measured"
grep -q "Failed to ping Wine Frankfurt" "$log" || fail "the unreachable server was not measured"
grep -q "Автоподключение к серверу: " "$log" || fail "no automatic connect after signing in"
grep -q "Connection failed: Exception: xray.exe не найден" "$log" || fail "no core-missing failure"
if grep -q "$key" "$log" || grep -q "$user_id" "$log"; then
    fail "a secret reached the log"
fi
echo "The Windows client signed in, listed and measured the servers and reported the missing core:"
grep -E "Ping to|Failed to ping|Автоподключение|Connection failed" "$log" | sed 's/^/  /'
