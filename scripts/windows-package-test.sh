#!/usr/bin/env bash
# The Windows packages of a build (configured with the core in VEXLORA_XRAY_DIR), made and
# tried under Wine, from a clean state of the test's own (no earlier installation, no
# folder left by one):
#   - the program file: its icon, version information and manifest, no debug sections;
#   - with the core: the zip unpacked and its program started from there with nothing else
#     on its DLL path; the NSIS installer run silently, as the user and for the user (its
#     manifest asks for no elevation; %LOCALAPPDATA%\Programs\Vexlora, the uninstall entry
#     under HKCU, nothing under HKLM), the installed program signed in (its settings changed:
#     the look, the language, a rule), connected by itself from the tray through the shipped
#     core and carried a Windows program's request through the tunnel; a newer installer run
#     over it while it runs: the client quit, came back to the tray and connected, the
#     settings and the device id the same; uninstalled while it runs: the client quit, the
#     user's proxy back, the folder empty, the user's start at login gone, the settings, data
#     and key kept; installed again: signed in with the same settings; uninstalled with
#     /PURGE: the settings key, the data folder and the key gone;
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
# The installer's own choice of folder: the user's programs folder.
wine_user=$(basename "$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local | grep -v '/Public/' | head -n 1 | xargs dirname | xargs dirname)")
[ -n "$wine_user" ] || fail "the Wine prefix has no user folder"
target="$WINEPREFIX/drive_c/users/$wine_user/AppData/Local/Programs/Vexlora"
target_win="C:\\users\\$wine_user\\AppData\\Local\\Programs\\Vexlora"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vexlora'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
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
    timeout 120 "$wine" "$1" /S >/dev/null 2>&1 || fail "the installer failed"
    [ -f "$target/vexlora.exe" ] && [ -f "$target/Uninstall.exe" ] || fail "nothing installed in $target_win"
    "$wine" reg query "$uninstall_key" >/dev/null 2>&1 || fail "no uninstall entry under HKCU"
    for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vexlora' 'HKLM\Software\Vexlora'; do
        "$wine" reg query "$key" >/dev/null 2>&1 && fail "the installer wrote the machine's registry: $key"
    done
    return 0
}

# The uninstaller runs in place (_?=) so that its end is the end of the work; only the
# uninstaller itself is left, which the test removes.
uninstall_silently() {
    timeout 120 "$wine" "$target_win\\Uninstall.exe" /S "_?=$target_win" >/dev/null 2>&1 || fail "the uninstaller failed"
    local left
    left=$(ls -A "$target" 2>/dev/null | grep -vx Uninstall.exe || true)
    [ -z "$left" ] || fail "the uninstaller left: $left"
    rm -rf "$target"
}

# A clean state: no Wine process of an earlier test, no earlier installation's registry
# entries or folders.
wineserver -k 2>/dev/null || true
for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vexlora' \
           'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Vexlora' 'HKLM\Software\Vexlora' \
           "$uninstall_key" 'HKCU\Software\Vexlora'; do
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
# The installer's manifest asks to run as whoever starts it.
grep -aq 'level="asInvoker"' "$installer" || fail "the installer asks for elevation"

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

# The program file as installed: its resources, and stripped (the symbols stay in the build).
"$wine_run" "$probe" program-file "$build/vexlora.exe" >"$scratch/program-file.out" 2>&1 ||
    { cat "$scratch/program-file.out"; fail "the program file lacks its resources"; }
x86_64-w64-mingw32-objdump -h "$build/vexlora.exe" | grep -q '\.debug_' && fail "vexlora.exe ships with its debug sections"
[ -f "$build/vexlora.exe.debug" ] || fail "no symbols file beside the build's vexlora.exe"
echo "vexlora.exe: $(stat -c %s "$build/vexlora.exe") bytes, stripped; $(tr -d '\r' <"$scratch/program-file.out" | grep -E '^(ProductName|FileVersion|icons)' | paste -sd ';' -)"

# The newer installer of an upgrade (the same files, a higher version).
cpack -G NSIS -D CPACK_PACKAGE_VERSION=1.0.1 -D CPACK_PACKAGE_FILE_NAME=Vexlora-1.0.1-win64 >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack of the newer installer"; }
newer=$scratch/Vexlora-1.0.1-win64.exe
mv Vexlora-1.0.1-win64.exe "$newer"

installed_version() { "$wine" reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | tr -d '\r' | awk '/DisplayVersion/ {print $3}'; }
settings_now() { "$wine_run" "$seed" show 2>/dev/null | tr -d '\r'; }
# Waits until a client of the installed program runs (started by an installer, not by us).
wait_client_running() {
    local deadline=$(( $(date +%s) + 60 ))
    until [ "$("$wine_run" "$probe" count vexlora.exe 2>/dev/null | tr -d '\r')" = 1 ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "no client runs after the installer"
        sleep 0.2
    done
}

# The installer with the core: the installed program connects by itself, from the tray.
install_silently "$installer"
[ -f "$target/assets/xray/xray.exe" ] || fail "the installer shipped no core"
stack_start
"$wine_run" "$seed" customise || fail "the settings could not be changed"
settings=$(settings_now)
[[ "$settings" == "theme dark, language en, rules 1, device "*", key stored" ]] || fail "the seeded settings read back as: $settings"
client_run=$wine # the installed program and nothing else on its DLL path
client_start "$target_win\\vexlora.exe" --minimized
wait_log "connect() ЗАВЕРШЕНО УСПЕШНО" 120
lan_is ours || { cat "$scratch/lan.out"; fail "the proxy does not point at the installed client"; }
fetch_through_tunnel
# The device id exists once the client has run.
settings=$(settings_now)
[[ "$settings" != *"device none"* ]] || fail "the client made no device id"

# A newer installer over it while it runs connected: it quits, its files are replaced, and
# it comes back as it ran (in the tray) and connects again; nothing the user had is lost.
started=$(date +%s%N)
timeout 180 "$wine" "$newer" /S >/dev/null 2>&1 || fail "the newer installer failed"
upgraded=$(( ($(date +%s%N) - started) / 1000000 ))
wait "$client_pid" 2>/dev/null || true
client_pid=installer # no child of ours: the end of the test ends it through the probe
grep -q "Завершение работы по запросу: --quit" "$log" || fail "the newer installer did not ask the client to quit"
[ "$(installed_version)" = 1.0.1 ] || fail "the uninstall entry says $(installed_version) after the upgrade"
wait_client_running
wait_log "connect() ЗАВЕРШЕНО УСПЕШНО" 120 2
"$wine_run" "$probe" windows vexlora.exe >"$scratch/windows.out" 2>&1 && { cat "$scratch/windows.out"; fail "the client came back with its window shown; it ran in the tray"; }
[ "$(settings_now)" = "$settings" ] || fail "the upgrade changed the settings: $(settings_now), before: $settings"
lan_is ours || { cat "$scratch/lan.out"; fail "the client that came back is not connected"; }
echo "upgraded over the running client in $upgraded ms: it quit, came back to the tray and connected; settings and device id kept"

# Uninstalled while it runs connected: the uninstaller asks it to quit before the files go,
# takes the user's start at login with it, and leaves the settings, the data and the key.
"$wine" reg add "$run_key" /v Vexlora /d "\"$target_win\\vexlora.exe\" --minimized" /f >/dev/null 2>&1 ||
    fail "the start at login could not be written"
quits=$(grep -c "Завершение работы по запросу: --quit" "$log")
started=$(date +%s%N)
uninstall_silently
took=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$("$wine_run" "$probe" count vexlora.exe | tr -d '\r')" = 0 ] || fail "the client still runs after the uninstaller"
client_pid=
lan_is users || { cat "$scratch/lan.out"; fail "the user's proxy settings are not back after the uninstaller"; }
[ "$(cores_running)" = 0 ] || fail "a core outlived the uninstaller"
[ "$(grep -c "Завершение работы по запросу: --quit" "$log")" -gt "$quits" ] || fail "the uninstaller did not ask the client to quit"
"$wine" reg query "$run_key" /v Vexlora >/dev/null 2>&1 && fail "the user's start at login outlived the uninstaller"
"$wine" reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstall entry outlived the uninstaller"
[ "$(settings_now)" = "$settings" ] || fail "the uninstaller changed the settings: $(settings_now), before: $settings"
[ -n "$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/Vexlora/Vexlora/servers.json 2>/dev/null)" ] || fail "the uninstaller removed the server list"
echo "installer with the core: $(stat -c %s "$installer") bytes; installed silently for the user, connected through the shipped core;"
echo "  uninstalled while connected in $took ms: the client quit, the user's proxy back, the folder empty, its start at login gone, settings, data and key kept"

# Installed again: the client starts signed in with what the user had.
install_silently "$newer"
client_start "$target_win\\vexlora.exe"
wait_log "connect() ЗАВЕРШЕНО УСПЕШНО" 120 3
[ "$(settings_now)" = "$settings" ] || fail "the reinstalled client's settings: $(settings_now), before: $settings"
client_quit "$target_win\\vexlora.exe"
echo "installed again: the client signed in and connected with the same settings"

# Uninstalled asking for everything to go: the settings key, the data folder and the key.
timeout 120 "$wine" "$target_win\\Uninstall.exe" /S /PURGE "_?=$target_win" >/dev/null 2>&1 || fail "the uninstaller failed with /PURGE"
rm -rf "$target"
log=
"$wine" reg query 'HKCU\Software\Vexlora' >/dev/null 2>&1 && fail "HKCU\\Software\\Vexlora outlived /PURGE"
[ -z "$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local/Vexlora 2>/dev/null)" ] || fail "the data folder outlived /PURGE"
[[ "$(settings_now)" == *", key none" ]] || fail "the access key outlived /PURGE"
for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vexlora' 'HKLM\Software\Vexlora'; do
    "$wine" reg query "$key" >/dev/null 2>&1 && fail "something wrote the machine's registry: $key"
done
echo "uninstalled with /PURGE: the settings key, the data folder and the access key gone"

# Without the core, as a build without VEXLORA_XRAY_DIR makes them.
installer=$(ls "$scratch"/without-core/Vexlora-*-win64.exe)
install_silently "$installer"
[ -f "$target/assets/xray/XRAY.txt" ] && [ ! -e "$target/assets/xray/xray.exe" ] || fail "the package without the core is not so"
starts "$target_win\\vexlora.exe"
uninstall_silently
echo "installer without the core: $(stat -c %s "$installer") bytes; installed silently, its program starts, uninstalled silently"
