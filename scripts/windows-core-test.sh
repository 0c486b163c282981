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
#   scale: at 150 % (Wine's LogPixels 144) on the run's 1500 × 950 display, where 700 logical
#     pixels do not fit: the signed-in window's title bar and its whole client area (the tab
#     bar at its foot) lie inside the work area.
#   gallery: the connected client on the real "windows" platform, light, dark and English:
#     the home screen, the servers tab and the settings, reached by mouse clicks on the tab
#     bar, into GALLERY_DIR (home-windows.png, servers-windows-dark.png, ...).
# Usage: windows-core-test.sh MODE CLIENT_EXE SEED_EXE PROBE_EXE FAKE_SERVICE WINE_RUN CORE_DIR [GALLERY_DIR]
set -euo pipefail
mode=$1 client_build=$2 seed=$3 probe=$4 service=$5 wine_run=$6 core_dir=$7 gallery=${8:-}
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

# The client's visible window: "frame L T R B client L T R B work L T R B" (pixels).
window_rects() {
    local deadline=$(( $(date +%s) + 30 ))
    until "$wine_run" "$probe" windows vexlora.exe >"$scratch/windows.out" 2>/dev/null; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the client shows no window"
        sleep 0.3
    done
    tr -d '\r' <"$scratch/windows.out" | head -n 1
}

if [ "$mode" = scale ]; then
    "$wine_run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 ||
        fail "the scale could not be set"
    trap '"$wine_run" reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1; stack_finish' EXIT
    WINEQT_QPA_PLATFORM=windows client_start "$client"
    wait_log "$connected" 120
    sleep 1 # the first frame's placement settles on the event loop
    read -r _ fl ft fr fb _ cl ct cr cb _ wl wt wr wb <<<"$(window_rects)"
    echo "at 150 %: frame $fl,$ft-$fr,$fb; client area $cl,$ct-$cr,$cb; work area $wl,$wt-$wr,$wb"
    [ $(( wb - wt )) -lt 1050 ] || fail "the work area ($wl,$wt-$wr,$wb) holds 700 logical pixels at 150 %: the test proves nothing"
    [ "$ft" -ge "$wt" ] || fail "the title bar is off screen"
    [ "$cl" -ge "$wl" ] && [ "$cr" -le "$wr" ] && [ "$ct" -ge "$wt" ] && [ "$cb" -le "$wb" ] ||
        fail "the window's client area (and its tab bar) reaches outside the work area"
    if [ -n "$gallery" ]; then
        mkdir -p "$gallery"
        xwd -root | xwdtopnm 2>/dev/null | pnmcut -left "$cl" -top "$ct" -width $(( cr - cl )) -height $(( cb - ct )) |
            pnmtopng >"$gallery/home-windows-150.png"
    fi
    client_quit "$client"
    echo "At 150 % the window fits the work area: the title bar on screen, the tab bar visible."
    exit 0
fi

if [ "$mode" = gallery ]; then
    [ -n "$gallery" ] || fail "no gallery folder"
    mkdir -p "$gallery"
    shoot() { # name: the client area as it is on screen
        read -r _ _ _ _ _ _ cl ct cr cb _ <<<"$(window_rects)"
        xwd -root -out "$scratch/screen.xwd" || fail "no screenshot of the display"
        xwdtopnm 2>/dev/null <"$scratch/screen.xwd" | pnmcut -left "$cl" -top "$ct" -width $(( cr - cl )) -height $(( cb - ct )) |
            pnmtopng >"$gallery/$1.png" || fail "no screenshot $1"
    }
    tab() { # index of four: a mouse click on the tab bar, at the tab's middle
        read -r _ _ _ _ _ _ cl ct cr cb _ <<<"$(window_rects)"
        # Without a window manager the first clicks only activate the window; a second
        # click on a tab already chosen changes nothing.
        local x=$(( cl + (cr - cl) * ($1 * 2 + 1) / 8 )) y=$(( cb - 30 ))
        xdotool mousemove "$x" "$y" click 1
        sleep 0.5
        xdotool mousemove "$x" "$y" click 1
        sleep 1.5
    }
    runs=0
    for look in "light ru" "dark ru" "light en"; do
        read -r theme language <<<"$look"
        suffix=""
        [ "$theme" = dark ] && suffix="-dark"
        [ "$language" = en ] && suffix="-en"
        "$wine_run" "$seed" look "$theme" "$language" || fail "the look could not be set"
        runs=$(( runs + 1 ))
        WINEQT_QPA_PLATFORM=windows client_start "$client"
        wait_log "$connected" 120 "$runs"
        sleep 3 # the public address and the entrances settle
        shoot "home-windows$suffix"
        tab 1
        shoot "servers-windows$suffix"
        tab 3
        shoot "settings-windows$suffix"
        client_quit "$client"
    done
    echo "The Windows gallery: $(ls "$gallery" | grep -c -- '-windows') screens in $gallery"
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
