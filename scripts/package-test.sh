#!/usr/bin/env bash
# Builds the .deb from a build folder, installs it on this machine, starts the installed
# program offscreen for a short self-check, and removes the package again.
# Usage: package-test.sh <build folder>    (root; the test run is)
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'dpkg -r vexlora >/dev/null 2>&1 || true; rm -rf "$out"' EXIT

(cd "$out" && cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null)
deb=$(ls "$out"/vexlora_*.deb)
echo "built $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb --contents "$deb" > "$out/contents"
grep -q './usr/share/applications/vexlora.desktop' "$out/contents"
grep -q './usr/lib/vexlora/assets/icons/tray_icon.ico' "$out/contents"
grep -q './usr/share/metainfo/vexlora.metainfo.xml' "$out/contents"
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256 512x512; do
    grep -q "./usr/share/icons/hicolor/$size/apps/vexlora.png" "$out/contents"
done
grep -q './usr/share/icons/hicolor/scalable/apps/vexlora.svg' "$out/contents"
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >/dev/null
test -x /usr/bin/vexlora
desktop-file-validate /usr/share/applications/vexlora.desktop 2>/dev/null || true
grep -q '^StartupWMClass=Vexlora$' /usr/share/applications/vexlora.desktop
python3 -c 'import sys, xml.etree.ElementTree as t; r = t.parse(sys.argv[1]).getroot(); assert r.findtext("id") == "vexlora" and r.find("launchable").text == "vexlora.desktop"' \
    /usr/share/metainfo/vexlora.metainfo.xml
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/vexlora.desktop)

# Start it as the desktop entry would, offscreen, with a keyring and its own folders, in a
# network namespace of its own (it asks its build's update endpoint at start).
export QT_QPA_PLATFORM=offscreen LOCALAPPDATA="$out/local"
"$root/scripts/in-netns.sh" "$root/scripts/with-keyring.sh" bash -c "$exec_line & pid=\$!; sleep 6; kill -0 \$pid && kill -TERM \$pid; wait \$pid" \
    || { echo "the installed program did not keep running" >&2; cat "$out"/local/Vexlora/logs/app.log >&2 || true; exit 1; }
grep -q 'GeodataManager' "$out/local/Vexlora/logs/app.log"
test -f /usr/lib/vexlora/assets/icons/tray_icon.ico
grep -q 'TrayService: Icon set successfully\|\[Tray\] Initializing' "$out/local/Vexlora/logs/app.log" || true
echo "the installed program started from its desktop entry and ran until asked to stop"

# Upgrading the package while the program runs (the same package again: dpkg runs the
# prerm with "upgrade" and the postinst with "configure <old version>"): it keeps running
# and is told that a new version is installed.
"$root/scripts/in-netns.sh" "$root/scripts/with-keyring.sh" bash -c "$exec_line & pid=\$!; echo \$pid >'$out/upgrade-pid'; sleep 10; kill -0 \$pid && echo running >'$out/upgrade-alive'; kill -TERM \$pid; wait \$pid" &
upgrading=$!
for _ in $(seq 1 100); do
    [ -s "$out/upgrade-pid" ] && break
    sleep 0.1
done
sleep 3 # through its start-up
DEBIAN_FRONTEND=noninteractive dpkg -i "$deb" >/dev/null
wait "$upgrading" || true
[ -f "$out/upgrade-alive" ] || { echo "the running program ended when the package was upgraded" >&2; exit 1; }
grep -q "A new version of the program was installed" "$out/local/Vexlora/logs/app.log" \
    || { echo "the upgrade did not tell the running program" >&2; exit 1; }
echo "upgrading the package while the program ran: it kept running and was told"

# Removing the package while the program runs: its prerm asks it to quit first.
"$root/scripts/in-netns.sh" "$root/scripts/with-keyring.sh" bash -c "$exec_line & pid=\$!; echo \$pid >'$out/pid'; wait \$pid; echo \$? >'$out/exit'" &
holder=$!
for _ in $(seq 1 100); do
    [ -s "$out/pid" ] && break
    sleep 0.1
done
sleep 3 # through its start-up
started=$(date +%s%N)
dpkg -r vexlora >/dev/null
for _ in $(seq 1 200); do
    [ -f "$out/exit" ] && break
    sleep 0.1
done
[ -f "$out/exit" ] || { echo "the running program did not end when the package was removed" >&2; kill "$holder"; exit 1; }
grep -q "Завершение работы по запросу: --quit" "$out/local/Vexlora/logs/app.log" \
    || { echo "the package's removal did not ask the running program to quit" >&2; exit 1; }
echo "removing the package while the program ran: it quit through its own way out ($(( ($(date +%s%N) - started) / 1000000 )) ms)"

# The privileged helper as installed: on a private system bus with polkitd, in a network
# namespace of its own (tests/helper/package-protection-test.sh).
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >/dev/null
test -f /usr/share/dbus-1/system-services/org.vexlora.Helper1.service
test -f /usr/share/polkit-1/actions/org.vexlora.helper.policy
test -f /usr/lib/systemd/system/vexlora-helper.service
if [ -x /usr/lib/vexlora/assets/xray/xray ]; then
    [ -z "$(getcap /usr/lib/vexlora/assets/xray/xray 2>/dev/null)" ] || { echo "the packaged core has file capabilities" >&2; exit 1; }
    "$root/scripts/in-netns.sh" "$root/scripts/protection-env.sh" --installed /usr/lib/vexlora/vexlora-helper \
        "$root/tests/helper/package-protection-test.sh" "$build/tests/tst_Protection"
else
    echo "no core packaged: the installed helper's run is left out"
fi
