#!/usr/bin/env bash
# Builds the client and starts it with a demo stack, all on loopback:
#   - the fake Vexlora service (subscription API with a demo account, update endpoint
#     answering "no update", IP echo and geolocation) on 127.0.0.1:18080,
#   - a v2ray VLESS server (security "none", tcp) on 127.0.0.1:18443 as the demo's server,
#     plus a second demo server on 127.0.0.1:18444 where nothing answers,
#   - the demo program (build/demo/vexlora): the client with build settings that point at
#     the fake service, which finds v2ray as its core,
#   - the client.
# Everything it started stops when the client exits or the command is interrupted.
# Without a display the client runs offscreen for a short self-check.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

service_port=18080
server_port=18443
down_port=18444
origin="http://127.0.0.1:$service_port"

bash scripts/build-demo.sh
client="$root/build/demo/vexlora"

for port in $service_port $server_port; do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        echo "Port $port on 127.0.0.1 is in use; stop what holds it (an earlier demo?) and try again." >&2
        exit 1
    fi
done

scratch=$(mktemp -d)
pids=()
client_pid=
stop_all() {
    if [ -n "$client_pid" ] && kill -0 "$client_pid" 2>/dev/null; then
        # The client's own way out: it disconnects and puts the proxy back.
        kill -TERM "$client_pid" 2>/dev/null || true
        wait "$client_pid" 2>/dev/null || true
    fi
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap stop_all EXIT
trap 'exit 130' INT TERM HUP

# The demo account: a fresh key and server user id each run.
key="demo-$(openssl rand -hex 6)"
user_id=$(cat /proc/sys/kernel/random/uuid)
flag_nl='%F0%9F%87%B3%F0%9F%87%B1'
flag_de='%F0%9F%87%A9%F0%9F%87%AA'
cat > "$scratch/server.json" <<EOF
{
  "log": {"loglevel": "warning"},
  "inbounds": [{"listen": "127.0.0.1", "port": $server_port, "protocol": "vless",
                "settings": {"clients": [{"id": "$user_id"}], "decryption": "none"},
                "streamSettings": {"network": "tcp", "security": "none"}}],
  "outbounds": [{"protocol": "freedom"}]
}
EOF
cat > "$scratch/accounts.json" <<EOF
{
  "accounts": {
    "$key": {"body": {
      "isFound": true,
      "user": {"shortUuid": "$key", "daysLeft": 30, "trafficUsed": "1.2 GB", "trafficLimit": "100 GB",
               "username": "demo-user", "expiresAt": "2030-01-01T00:00:00.000Z", "isActive": true,
               "userStatus": "ACTIVE", "trafficLimitStrategy": "MONTHLY"},
      "links": [
        "vless://$user_id@127.0.0.1:$server_port?security=none&type=tcp#$flag_nl%20Demo%20Amsterdam",
        "vless://$user_id@127.0.0.1:$down_port?security=none&type=tcp#$flag_de%20Demo%20Frankfurt%20(down)"
      ],
      "ssConfLinks": {},
      "subscriptionUrl": "$origin/demo"
    }}
  },
  "unknownKey": {"status": 404, "body": ""},
  "updates": {"body": {"need_update": false, "force_update": false, "current_version": "1.0.0", "latest_version": "1.0.0"}}
}
EOF

v2ray -c "$scratch/server.json" >"$scratch/server.log" 2>&1 &
pids+=($!)
build/tools/fake-vexlora-service --port "$service_port" --accounts "$scratch/accounts.json" >"$scratch/service.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$service_port") 2>/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$server_port") 2>/dev/null; then
        break
    fi
    sleep 0.1
done

echo
echo "Demo stack on loopback:"
echo "  fake Vexlora service   $origin"
echo "  demo VLESS server      127.0.0.1:$server_port (and one that is down on :$down_port)"
echo "  access key             $key"
echo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found. To use the client, run this command from a desktop session."
    echo "Self-check: starting the client offscreen for a few seconds ..."
    export QT_QPA_PLATFORM=offscreen
    log_home="$scratch/self-check"
    mkdir -p "$log_home"
    # With a keyring of its own; the client is asked to stop after a few seconds, and a
    # client that died before that fails the check.
    if LOCALAPPDATA="$log_home" bash scripts/with-keyring.sh bash -c \
           "'$client' & pid=\$!; sleep 8; kill -0 \$pid || exit 1; kill -TERM \$pid; wait \$pid" \
        && grep -q 'GeodataManager' "$log_home/Vexlora/logs/app.log" \
        && ! grep -q 'Ошибка запуска' "$log_home/Vexlora/logs/app.log"; then
        echo "Self-check passed: the client started, kept running for 8 s and stopped when asked."
        exit 0
    fi
    echo "Self-check failed; the client's log:" >&2
    cat "$log_home"/Vexlora/logs/app.log >&2 2>/dev/null || true
    exit 1
fi

echo "Starting the client; sign in with the key above. Close its window (Выйти) or press Ctrl+C to stop."
"$client" &
client_pid=$!
wait "$client_pid" || true
client_pid=
