#!/usr/bin/env bash
# The Windows client itself under Wine (offscreen) with no core beside it, against the Linux
# build of the fake service on loopback (scripts/windows-stack.sh). The access key is left
# in the credential store as a signed-in run leaves it, with auto-connect on: the client
# signs in with it at start, lists and measures the servers, connects by itself and fails
# with the core missing; its log is written under %LOCALAPPDATA%\Vexlora\logs.
# Usage: windows-client-test.sh CLIENT_EXE SEED_EXE PROBE_EXE FAKE_SERVICE WINE_RUNNER
# The client's build settings must point at http://127.0.0.1:18090 (scripts/windows-test.sh).
set -euo pipefail
client=$1 seed=$2 probe=$3 service=$4 wine_run=$5
: "${WINEPREFIX:?the Wine prefix of the build}"
unset LOCALAPPDATA
source "$(dirname "$0")/windows-stack.sh"

stack_start
client_start "$client"
wait_log "xray.exe не найден" 90
sleep 1 # the lines after the failure

grep -q "Ping to Wine Amsterdam" "$log" || fail "the reachable server was not measured"
grep -q "Failed to ping Wine Frankfurt" "$log" || fail "the unreachable server was not measured"
grep -q "Автоподключение к серверу: " "$log" || fail "no automatic connect after signing in"
grep -q "Connection failed: Exception: xray.exe не найден" "$log" || fail "no core-missing failure"
lan_is users || { cat "$scratch/lan.out"; fail "a failed connect left the user's proxy settings changed"; }
if grep -q "$key" "$log" || grep -q "$user_id" "$log"; then
    fail "a secret reached the log"
fi
echo "The Windows client signed in, listed and measured the servers and reported the missing core:"
grep -E "Ping to|Failed to ping|Автоподключение|Connection failed" "$log" | sed 's/^/  /'
