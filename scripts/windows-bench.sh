#!/usr/bin/env bash
# The Windows figures, under Wine (not part of the test run; after scripts/windows-test.sh,
# whose prefix and build it uses): switching the system proxy through WinINet in process
# beside one reg.exe run, connect and disconnect with the real Windows core beside the
# core's own start to port, the installer's size, the client's start-up to its first
# window beside a bare Qt window built with the same toolchain, and a live switch of the
# look and of the language on the whole signed-in window beside a repaint, each as a ratio.
#   scripts/windows-bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows-env.sh
sdk=$windows_sdk
run=$sdk/prefix/bin/qt-wine-run

if [ "${1:-}" = --connect ]; then
    # In a network namespace of its own: the client's ports are fixed. A Wine server of
    # this namespace's own.
    wineserver -k 2>/dev/null || true
    scratch=$(mktemp -d)
    user_id=$(cat /proc/sys/kernel/random/uuid)
    cat > "$scratch/server.json" <<JSON
{"inbounds": [{"listen": "127.0.0.1", "port": 18443, "protocol": "vless",
               "settings": {"clients": [{"id": "$user_id"}], "decryption": "none"}}],
 "outbounds": [{"protocol": "freedom"}]}
JSON
    v2ray -c "$scratch/server.json" >/dev/null 2>&1 &
    server=$!
    core="Z:$(printf '%s' "$PWD/build-win/windows-core/xray.exe" | tr / '\\')"
    "$run" build-win/bench_windows_connect.exe "$core" 18443 "$user_id" || status=$?
    kill "$server"; wait "$server" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    rm -rf "$scratch"
    exit "${status:-0}"
fi

if [ "${1:-}" = --startup ]; then
    # Under an X display: the real "windows" platform, Wine's server kept running so that
    # each start is a program's own; the first window of the program's title mapped counts.
    export WINEQT_QPA_PLATFORM=windows
    unset LOCALAPPDATA
    wineserver -k 2>/dev/null || true
    wineserver -w
    wineserver -p
    first_window() { # program title -> milliseconds
        local start pid elapsed
        start=$(date +%s%N)
        "$run" "$1" >/dev/null 2>&1 &
        pid=$!
        until xwininfo -root -tree 2>/dev/null | grep -q "\"$2\": (\""; do sleep 0.005; done
        elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        sleep 0.5
        echo "$elapsed"
    }
    median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
    first_window build-win/bench_bare_window.exe bench_bare_window >/dev/null # warm the file cache
    bare=() client=()
    for _ in 1 2 3 4 5; do
        bare+=("$(first_window build-win/bench_bare_window.exe bench_bare_window)")
        client+=("$(first_window build-win/vexlora.exe Vexlora)")
    done
    wineserver -k
    b=$(printf '%s\n' "${bare[@]}" | median) c=$(printf '%s\n' "${client[@]}" | median)
    echo "first window, median of 5: client $c ms, bare Qt window $b ms: $(awk "BEGIN {printf \"%.2f\", $c / $b}")x"
    exit 0
fi

cmake build-win -DVEXLORA_BENCH=ON >/dev/null
cmake --build build-win --target bench_bare_window bench_windows_proxy bench_windows_connect bench_windows_switch vexlora
echo "== The system proxy through WinINet, in process"
"$run" build-win/bench_windows_proxy.exe | grep -E "^(switch|one reg)"
echo "== Connect and disconnect with the real Windows core (a Linux VLESS server on loopback)"
scripts/in-netns.sh bash "$0" --connect
echo "== The Windows installer"
ls build-win/Vexlora-*-win64.exe >/dev/null 2>&1 && stat -c "%n: %s bytes" build-win/Vexlora-*-win64.exe
echo "== Start-up to the first window"
xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --startup
echo "== A live switch of the look and of the language on the whole signed-in window (the real windows platform)"
WINEQT_QPA_PLATFORM=windows xvfb-run -a -s "-screen 0 1500x950x24" scripts/in-netns.sh "$run" build-win/bench_windows_switch.exe 2>/dev/null |
    grep -E "^(the |chosen)"
wineserver -k 2>/dev/null || true
cmake build-win -DVEXLORA_BENCH=OFF >/dev/null
