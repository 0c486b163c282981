#!/usr/bin/env bash
# The Windows client under Wine with the real core (the Windows build of v2ray as
# assets\xray\xray.exe beside the program), against the fake service and a Linux VLESS
# server on loopback (scripts/windows-stack.sh). Run inside a network namespace.
#   connected: one client connects by itself; a Windows program fetches a page through the
#     system proxy and the tunnel; the servers are measured through a measuring core while
#     connected (one works, one does not); the traffic figures rise; the health check passes, and
#     with the server gone says it is out of reach; --quit puts the user's proxy back and
#     ends the core. Then a connected client ended by TerminateProcess: its core ends with
#     the job, and the next start puts the user's proxy back.
#   tray: a client started at login to the tray (--minimized, the real "windows" platform,
#     no window of Qt's shown), connected: the end of the session sent to its windows puts
#     the proxy back and ends the core before the last message returns.
# Usage: windows-core-test.sh MODE CLIENT_EXE SEED_EXE PROBE_EXE FAKE_SERVICE WINE_RUN CORE_DIR
set -euo pipefail
mode=$1 client_build=$2 seed=$3 probe=$4 service=$5 wine_run=$6 core_dir=$7
: "${WINEPREFIX:?the Wine prefix of the build}"
unset LOCALAPPDATA
export WINEDEBUG=-all
source "$(dirname "$0")/windows-stack.sh"

# The program with its assets and the core, in a folder of its own.
app=$scratch/app
mkdir -p "$app"
cp "$client_build" "$app/vexlora.exe"
cp -r "$(dirname "$client_build")/assets" "$app/assets"
mkdir -p "$app/assets/xray"
cp "$core_dir"/xray.exe "$core_dir"/geoip.dat "$core_dir"/geosite.dat "$app/assets/xray/"
client=$app/vexlora.exe
connected="connect() ЗАВЕРШЕНО УСПЕШНО"

stack_start

if [ "$mode" = tray ]; then
    started=$(date +%s%N)
    WINEQT_QPA_PLATFORM=windows client_start "$client" --minimized
    wait_log "$connected" 120
    echo "connected from the tray in $(( ($(date +%s%N) - started) / 1000000 )) ms (the program's start included)"
    lan_is ours || { cat "$scratch/lan.out"; fail "the proxy does not point at the client"; }
    "$wine_run" "$probe" end-session vexlora.exe xray.exe >"$scratch/end.out" 2>"$scratch/end.err" || { cat "$scratch/end.out" "$scratch/end.err"; fail "the core outlived the session's end"; }
    [ "$(tr -d '\r' <"$scratch/end.out")" = "$users_lan" ] || { cat "$scratch/end.out"; fail "the user's proxy settings were not back when the session's end returned"; }
    sed 's/^/  /' "$scratch/end.err"
    grep -q "Завершение работы по запросу системы: конец сеанса" "$log" || fail "no session-end work in the log"
    echo "The client in the tray put the user's proxy back and ended its core at the session's end."
    exit 0
fi

[ "$mode" = connected ] || fail "unknown mode $mode"
started=$(date +%s%N)
client_start "$client"
wait_log "$connected" 120
echo "signed in and connected by itself in $(( ($(date +%s%N) - started) / 1000000 )) ms (the program's start included)"
grep -q "Ping to Wine Amsterdam" "$log" || fail "the server was not measured"
lan_is ours || { cat "$scratch/lan.out"; fail "the proxy does not point at the client"; }
fetch_through_tunnel
echo "a Windows program's request through the system proxy travelled through the tunnel"
# After the TCP pass the list is measured through a measuring core of its own, while the
# connection stands: Amsterdam works, Frankfurt's port is closed.
wait_log "Real delay: 2 servers measured" 90
measured=$(grep -o "Real delay: 2 servers measured in [0-9]* ms, [0-9]* work" "$log" | tail -n 1)
[[ "$measured" == *", 1 work" ]] || fail "the real delay did not tell the servers apart: ${measured:-none}"
deadline=$(( $(date +%s) + 10 ))
until [ "$(cores_running)" = 1 ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "the measuring core outlived its batch ($(cores_running) cores)"
    sleep 0.2
done
lan_is ours || { cat "$scratch/lan.out"; fail "the measurement changed the system proxy"; }
echo "${measured#Real delay: } through the Windows core, beside the connection; its core gone after"
wait_log "Connection: the tunnel works" 30
server_stop
wait_log "Connection: the server is out of reach, the network works" 90
echo "the health check passed through the tunnel, and with the server gone found it out of reach"

started=$(date +%s%N)
client_quit "$client"
quit_took=$(( ($(date +%s%N) - started) / 1000000 ))
lan_is users || { cat "$scratch/lan.out"; fail "the user's proxy settings are not back after --quit"; }
[ "$(cores_running)" = 0 ] || fail "a core outlived the client's way out"
# The core has no console to take a Ctrl+Break: it is ended at once, not after the grace.
grep -q "Xray: no stop request reaches the core; ending it at once" "$log" || fail "the client waited for a core no stop request reaches"
traffic=$(grep -o "Traffic: the connection sent [0-9]* bytes and received [0-9]* bytes" "$log" | tail -n 1)
[[ "$traffic" =~ sent\ [1-9][0-9]*\ bytes\ and\ received\ [1-9] ]] || fail "the traffic figures did not rise: ${traffic:-none}"
echo "--quit in $quit_took ms (the program's end included): the user's proxy back, no core; ${traffic#Traffic: }"

# Ended from outside while connected: the core goes with the job, the proxy is left
# pointing at the dead port until the next start puts it back.
server_start
client_start "$client"
wait_log "$connected" 120 2
"$wine_run" "$probe" terminate vexlora.exe || fail "TerminateProcess of the client failed"
wait "$client_pid" 2>/dev/null || true
client_pid=
deadline=$(( $(date +%s) + 10 ))
until [ "$(cores_running)" = 0 ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "the core outlived the terminated client"
    sleep 0.1
done
lan_is ours || fail "the terminated client's proxy is not there to recover (the test proves nothing)"
"$wine_run" "$seed" manual || fail "auto-connect could not be switched off"
client_start "$client"
wait_log "System proxy: an earlier run ended without switching the proxy back; restoring it" 60
deadline=$(( $(date +%s) + 20 ))
until lan_is users; do
    [ "$(date +%s)" -lt "$deadline" ] || { cat "$scratch/lan.out"; fail "the next start did not put the user's proxy back"; }
    sleep 0.2
done
client_quit "$client"
echo "TerminateProcess: the core ended with the job; the next start put the user's proxy back"
if grep -q "$key" "$log" || grep -q "$user_id" "$log"; then
    fail "a secret reached the log"
fi
