# Sourced by the Windows end-to-end tests: what the Windows client talks to, all on
# loopback, run in a network namespace of the test's own (the client's ports are fixed):
#   - the Linux build of the fake service on 127.0.0.1:18090 (the Windows build's settings
#     point there), with an account of two servers,
#   - Debian's Linux v2ray as the VLESS server of the first ("Wine Amsterdam", 18491), with
#     an access log; nothing listens on the second's port ("Wine Frankfurt", 18492).
# The server resolves web.vexlora.test to 127.0.0.1 itself: a dotted name that no proxy
# bypass list sends around the tunnel, so a request for it can only arrive through it.
# Needs: $service (the fake service), $wine_run (the prefix's qt-wine-run, for the test's
# own programs and, unless $client_run names another runner, the client), $seed
# (client_seed.exe), $probe (windows_probe.exe), WINEPREFIX. Sets $scratch, cleaned on exit.
port=18090 server_port=18491 down_port=18492
tunnel_url="http://web.vexlora.test:$port/ip"
scratch=$(mktemp -d)
pids=()
server_pid=
client_pid=
log=

stack_finish() {
    [ -z "$client_pid" ] || "$wine_run" "$probe" terminate vexlora.exe >/dev/null 2>&1 || true
    for pid in "${pids[@]}" $server_pid $client_pid; do
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    "$wine_run" "$seed" clear >/dev/null 2>&1 || true
    wineserver -k 2>/dev/null || true
    rm -rf "$scratch"
}
trap stack_finish EXIT

fail() {
    echo "FAIL: $*"
    if [ -n "$log" ] && [ -f "$log" ]; then
        echo "--- the client's log:"
        cat "$log"
    fi
    echo "--- what the client's processes printed:"
    tail -n 30 "$scratch/client.out" 2>/dev/null || true
    echo "--- the VLESS server's access log:"
    cat "$scratch/access.log" 2>/dev/null || true
    exit 1
}

wait_port() { # port seconds
    local deadline=$(( $(date +%s) + $2 ))
    until (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; do
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

server_start() {
    /usr/bin/v2ray -c "$scratch/server.json" >"$scratch/server.out" 2>&1 &
    server_pid=$!
    wait_port "$server_port" 20 || { cat "$scratch/server.out"; fail "the VLESS server did not start"; }
}

server_stop() {
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
}

stack_start() {
    # A Wine server of this namespace's own, started by the first program below.
    wineserver -k 2>/dev/null || true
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
    cat > "$scratch/server.json" <<JSON
{
  "log": {"loglevel": "warning", "access": "$scratch/access.log"},
  "dns": {"hosts": {"web.vexlora.test": "127.0.0.1"}},
  "inbounds": [{"listen": "127.0.0.1", "port": $server_port, "protocol": "vless",
                "settings": {"clients": [{"id": "$user_id"}], "decryption": "none"},
                "streamSettings": {"network": "tcp", "security": "none"}}],
  "outbounds": [{"protocol": "freedom", "settings": {"domainStrategy": "UseIP"}}]
}
JSON
    "$service" --port "$port" --accounts "$scratch/accounts.json" >"$scratch/service.log" 2>&1 &
    pids+=($!)
    wait_port "$port" 20 || fail "the fake service did not start"
    server_start
    rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Local/Vexlora
    "$wine_run" "$seed" seed "$key" "$link_up" "$link_down" || fail "the credential and settings could not be seeded"
    users_lan=$("$wine_run" "$probe" lan-set | tr -d '\r') || fail "the user's own proxy settings could not be written"
}

# Starts the client (a Windows path or a host path, through $wine_run) with the arguments given.
client_start() {
    "${client_run:-$wine_run}" "$@" >>"$scratch/client.out" 2>&1 &
    client_pid=$!
}

client_log() {
    log=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/Vexlora/logs/app.log 2>/dev/null | head -n 1 || true)
}

# Waits until the client's log holds PATTERN (a fixed string) at least COUNT times.
wait_log() { # pattern seconds [count]
    local deadline=$(( $(date +%s) + $2 )) count=${3:-1}
    while :; do
        client_log
        if [ -n "$log" ] && [ "$(grep -cF -- "$1" "$log" || true)" -ge "$count" ]; then
            return 0
        fi
        [ "$(date +%s)" -lt "$deadline" ] || fail "not in the log within $2 s: $1"
        sleep 0.2
    done
}

# Asks the running client to end through its single-instance channel and waits for it.
client_quit() { # client program
    "${client_run:-$wine_run}" "$1" --quit >>"$scratch/client.out" 2>&1 || fail "the client did not confirm its way out"
    local deadline=$(( $(date +%s) + 20 ))
    while kill -0 "$client_pid" 2>/dev/null; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the client did not end after --quit"
        sleep 0.1
    done
    wait "$client_pid" 2>/dev/null || true
    client_pid=
}

# lan_is ours: the proxy points at the client; lan_is users: the user's own settings, as
# written at the start and read back then.
lan_is() {
    if [ "$1" = ours ]; then
        "$wine_run" "$probe" lan-is-ours >"$scratch/lan.out" 2>&1
    else
        "$wine_run" "$probe" lan 2>&1 | tr -d '\r' >"$scratch/lan.out"
        [ "$(cat "$scratch/lan.out")" = "$users_lan" ] || { echo "the user's own: $users_lan" >>"$scratch/lan.out"; return 1; }
    fi
}

cores_running() { "$wine_run" "$probe" count xray.exe 2>/dev/null | tr -d '\r'; }

# A request through the system proxy settings, by a name that only the tunnel resolves; the
# VLESS server's access log must show it.
fetch_through_tunnel() {
    local body attempt
    # Up to three tries, as a user would reload: on a loaded machine the core's first dial
    # to the server can miss its own deadline and the inbound answers 503.
    for attempt in 1 2 3; do
        body=$("$wine_run" "$probe" fetch "$tunnel_url" 2>"$scratch/fetch.err") && break
        cat "$scratch/fetch.err"
        [ "$attempt" -lt 3 ] || fail "the request through the system proxy failed"
        sleep 1
    done
    [ -n "$body" ] || fail "the request through the system proxy got an empty answer"
    grep -q "accepted tcp:web.vexlora.test:$port" "$scratch/access.log" || fail "the request did not travel through the tunnel"
}
