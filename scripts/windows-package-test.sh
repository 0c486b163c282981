#!/usr/bin/env bash
# The Windows packages of a build, made and tried under Wine: the zip unpacked and its
# program started from there with nothing else on its DLL path; the NSIS installer run
# silently, the installed program started, the uninstaller run silently and the folder gone.
# Usage: windows-package-test.sh BUILD_DIR   (with WINEPREFIX set, under an X display: the
# packages carry only the real "windows" platform plugin)
set -euo pipefail
build=$(cd "$1" && pwd)
: "${WINEPREFIX:?the Wine prefix of the build}"
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display (run under xvfb-run)"; exit 1; }
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine
unset WINEPATH LOCALAPPDATA
export WINEDEBUG=-all WINEQT_QPA_PLATFORM=windows
scratch=$(mktemp -d)
client_pid=
finish() {
    [ -z "$client_pid" ] || { kill -KILL "$client_pid" 2>/dev/null; wait "$client_pid" 2>/dev/null; } || true
    rm -rf "$scratch"
}
trap finish EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Starts the program at Windows path $1, waits until it has got through its start-up (its
# start-up log category says so), then ends it.
starts() {
    local program=$1 started
    WINEQT_LOGGING_RULES="vexlora.startup=true" WINEQT_FORCE_STDERR_LOGGING=1 \
        "$wine" "$program" >"$scratch/client.out" 2>&1 &
    client_pid=$!
    started=$(date +%s)
    until grep -q "starting the application root" "$scratch/client.out"; do
        kill -0 "$client_pid" 2>/dev/null || { cat "$scratch/client.out"; fail "$program ended by itself"; }
        [ $(( $(date +%s) - started )) -lt 60 ] || { cat "$scratch/client.out"; fail "$program did not start within 60 s"; }
        sleep 0.5
    done
    kill -KILL "$client_pid" 2>/dev/null || true
    wait "$client_pid" 2>/dev/null || true
    client_pid=
}

cd "$build"
rm -f Vexlora-*-win64.zip Vexlora-*-win64.exe
cpack -G "ZIP;NSIS" >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack"; }
zip=$(ls Vexlora-*-win64.zip) installer=$(ls Vexlora-*-win64.exe)

# The zip: everything the program loads is inside.
rm -rf "$WINEPREFIX/drive_c/unpacked"
unzip -q "$zip" -d "$WINEPREFIX/drive_c/unpacked"
trap 'rm -rf "$WINEPREFIX/drive_c/unpacked"; finish' EXIT
folder=$(basename "$zip" .zip)
for part in vexlora.exe qt.conf Qt6Core.dll libqt6keychain.dll plugins/platforms/qwindows.dll \
            plugins/tls/qschannelbackend.dll assets/icons/tray_icon.ico assets/xray/XRAY.txt; do
    [ -f "$WINEPREFIX/drive_c/unpacked/$folder/$part" ] || fail "the zip has no $part"
done
starts "C:\\unpacked\\$folder\\vexlora.exe"
echo "zip: $(stat -c %s "$zip") bytes; its program starts from the unpacked folder"

# The installer, silently, into a folder of the test's own.
target="$WINEPREFIX/drive_c/VexloraTest"
rm -rf "$target"
"$wine" "$installer" /S '/D=C:\VexloraTest' >/dev/null 2>&1 || fail "the installer failed"
[ -f "$target/vexlora.exe" ] && [ -f "$target/Uninstall.exe" ] || fail "nothing installed in C:\\VexloraTest"
starts 'C:\VexloraTest\vexlora.exe'
"$wine" 'C:\VexloraTest\Uninstall.exe' /S >/dev/null 2>&1 || fail "the uninstaller failed"
# The uninstaller runs on from a copy of itself.
for _ in $(seq 1 60); do
    [ -e "$target/vexlora.exe" ] || break
    sleep 0.5
done
[ ! -e "$target/vexlora.exe" ] || fail "the uninstaller left the program"
[ ! -e "$target" ] || [ -z "$(ls -A "$target")" ] || fail "the uninstaller left: $(ls -A "$target")"
echo "installer: $(stat -c %s "$installer") bytes; installed silently, its program starts, uninstalled silently"
