#!/usr/bin/env bash
# The Windows packages of a build (configured with the core in VEXLORA_XRAY_DIR), made and
# tried under Wine, from a clean state of the test's own (no earlier installation, no
# folder left by one):
#   - with the core: the zip unpacked and its program started from there with nothing else
#     on its DLL path; the NSIS installer run silently, the installed program signed in,
#     connected by itself through the shipped core and carried a Windows program's request
#     through the tunnel; the uninstaller run silently while it ran and waited for: the
#     client quit, the user's proxy back, the folder empty;
#   - without the core (`cpack -D CPACK_VEXLORA_WITHOUT_CORE=ON`): installed, started,
#     uninstalled, as the note in assets\xray says where the core goes.
# Usage: windows-package-test.sh BUILD_DIR SEED_EXE PROBE_EXE FAKE_SERVICE WINE_RUN
# (with WINEPREFIX set, under an X display: the packages carry only the real "windows"
# platform plugin; inside a network namespace: the installed client connects)
set -euo pipefail
build=$(cd "$1" && pwd) seed=$2 probe=$3 service=$4 wine_run=$5
: "${WINEPREFIX:?the Wine prefix of the build}"
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display (run under xvfb-run)"; exit 1; }
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine
unset WINEPATH LOCALAPPDATA
export WINEDEBUG=-all WINEQT_QPA_PLATFORM=windows
source "$(dirname "$0")/windows-stack.sh"
target="$WINEPREFIX/drive_c/VexloraTest"
unpacked="$WINEPREFIX/drive_c/unpacked"
trap 'rm -rf "$unpacked" "$target"; stack_finish' EXIT

# Starts the program at Windows path $1, waits until it has got through its start-up (its
# start-up log category says so), then ends it.
starts() {
    local program=$1 started
    WINEQT_LOGGING_RULES="vexlora.startup=true" WINEQT_FORCE_STDERR_LOGGING=1 \
        "$wine" "$program" >"$scratch/starts.out" 2>&1 &
    client_pid=$!
    started=$(date +%s)
    until grep -q "starting the application root" "$scratch/starts.out"; do
        kill -0 "$client_pid" 2>/dev/null || { cat "$scratch/starts.out"; fail "$program ended by itself"; }
        [ $(( $(date +%s) - started )) -lt 60 ] || { cat "$scratch/starts.out"; fail "$program did not start within 60 s"; }
        sleep 0.5
    done
    kill -KILL "$client_pid" 2>/dev/null || true
    wait "$client_pid" 2>/dev/null || true
    client_pid=
}

install_silently() { # installer
    rm -rf "$target"
    timeout 120 "$wine" "$1" /S '/D=C:\VexloraTest' >/dev/null 2>&1 || fail "the installer failed"
    [ -f "$target/vexlora.exe" ] && [ -f "$target/Uninstall.exe" ] || fail "nothing installed in C:\\VexloraTest"
}

# The uninstaller runs in place (_?=) so that its end is the end of the work; only the
# uninstaller itself is left, which the test removes.
uninstall_silently() {
    timeout 120 "$wine" 'C:\VexloraTest\Uninstall.exe' /S '_?=C:\VexloraTest' >/dev/null 2>&1 || fail "the uninstaller failed"
    local left
    left=$(ls -A "$target" 2>/dev/null | grep -vx Uninstall.exe || true)
    [ -z "$left" ] || fail "the uninstaller left: $left"
    rm -rf "$target"
}

# A clean state: no Wine process of an earlier test, no earlier installation's registry
# entries or folders.
wineserver -k 2>/dev/null || true
for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vexlora' \
           'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Vexlora' 'HKLM\Software\Vexlora'; do
    "$wine" reg delete "$key" /f >/dev/null 2>&1 || true
done
rm -rf "$target" "$unpacked"

cd "$build"
rm -f Vexlora-*-win64.zip Vexlora-*-win64.exe
mkdir -p "$scratch/without-core"
cpack -G "ZIP;NSIS" -D CPACK_VEXLORA_WITHOUT_CORE=ON >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack without the core"; }
mv Vexlora-*-win64.zip Vexlora-*-win64.exe "$scratch/without-core/"
cpack -G "ZIP;NSIS" >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack"; }
zip=$(ls Vexlora-*-win64.zip) installer=$(ls Vexlora-*-win64.exe)

# The zip: everything the program loads is inside, the core too.
unzip -q "$zip" -d "$unpacked"
folder=$(basename "$zip" .zip)
for part in vexlora.exe qt.conf Qt6Core.dll libqt6keychain.dll plugins/platforms/qwindows.dll \
            plugins/tls/qschannelbackend.dll assets/icons/tray_icon.ico assets/xray/xray.exe \
            assets/xray/geoip.dat assets/xray/geosite.dat; do
    [ -f "$unpacked/$folder/$part" ] || fail "the zip has no $part"
done
starts "C:\\unpacked\\$folder\\vexlora.exe"
rm -rf "$unpacked"
echo "zip with the core: $(stat -c %s "$zip") bytes; its program starts from the unpacked folder"

# The installer with the core: the installed program connects by itself and carries a
# request through the tunnel.
install_silently "$installer"
[ -f "$target/assets/xray/xray.exe" ] || fail "the installer shipped no core"
stack_start
client_run=$wine # the installed program and nothing else on its DLL path
client_start 'C:\VexloraTest\vexlora.exe'
wait_log "connect() ЗАВЕРШЕНО УСПЕШНО" 120
lan_is ours || { cat "$scratch/lan.out"; fail "the proxy does not point at the installed client"; }
fetch_through_tunnel
# Uninstalled while it runs connected: the uninstaller asks it to quit before the files go.
started=$(date +%s%N)
uninstall_silently
took=$(( ($(date +%s%N) - started) / 1000000 ))
kill -0 "$client_pid" 2>/dev/null && fail "the client still runs after the uninstaller"
wait "$client_pid" 2>/dev/null || true
client_pid=
lan_is users || { cat "$scratch/lan.out"; fail "the user's proxy settings are not back after the uninstaller"; }
[ "$(cores_running)" = 0 ] || fail "a core outlived the uninstaller"
grep -q "Завершение работы по запросу: --quit" "$log" || fail "the uninstaller did not ask the client to quit"
echo "installer with the core: $(stat -c %s "$installer") bytes; installed silently, connected through the shipped core;"
echo "  uninstalled while connected in $took ms: the client quit, the user's proxy back, the folder empty"

# Without the core, as a build without VEXLORA_XRAY_DIR makes them.
installer=$(ls "$scratch"/without-core/Vexlora-*-win64.exe)
install_silently "$installer"
[ -f "$target/assets/xray/XRAY.txt" ] && [ ! -e "$target/assets/xray/xray.exe" ] || fail "the package without the core is not so"
starts 'C:\VexloraTest\vexlora.exe'
uninstall_silently
echo "installer without the core: $(stat -c %s "$installer") bytes; installed silently, its program starts, uninstalled silently"
