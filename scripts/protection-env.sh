#!/usr/bin/env bash
# The world of the whole-system tests, made inside the network namespace the test runs in
# (as root; nothing is installed on the machine):
#  - a far network namespace over a veth pair: 198.18.0.2 and 2001:db8::2 ("the internet",
#    with 77.88.8.8 as a Russian address and 8.8.4.4 as a foreign one), 192.168.77.2 on a second pair ("the LAN"); there a
#    VLESS server (v2ray) on port 443 and echo, HTTP and DNS services that log who they
#    heard from (tests/helper/far_side.py);
#  - a private system bus with polkitd, the helper's bus policy, activation file and polkit
#    action, and a rule granting the user "nobody" (anyone else is not authorised);
#  - then the command (as root; `as_user` runs one of its steps as another user), with
#    DBUS_SYSTEM_BUS_ADDRESS, VEXLORA_FAR_LOG, VEXLORA_TEST_LINK and VEXLORA_PROTECTION_WORK.
# Usage: protection-env.sh [--installed] HELPER COMMAND...
# --installed: the helper's bus policy, activation file and polkit action as the .deb put
# them on this machine, instead of the source tree's.
set -euo pipefail
if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1; then
    echo "SKIP: the whole-system tests run as root"; exit 77
fi
installed=false
if [ "${1:-}" = --installed ]; then installed=true; shift; fi
helper=$1; shift
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/vexlora-protection.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    pkill -f "$work/" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The far side.
unshare --net -- sleep infinity & far=$!; pids+=("$far")
sleep 0.1
ip link add vnear type veth peer name vfar
ip link add lnear type veth peer name lfar
ip link set vfar netns "$far"; ip link set lfar netns "$far"
ip addr add 198.18.0.1/24 dev vnear; ip -6 addr add 2001:db8::1/64 dev vnear nodad
ip addr add 192.168.77.1/24 dev lnear
ip link set vnear up; ip link set lnear up
ip route add default via 198.18.0.2; ip -6 route add default via 2001:db8::2
nsenter --net=/proc/$far/ns/net sh -c '
    ip link set lo up
    ip addr add 198.18.0.2/24 dev vfar; ip addr add 77.88.8.8/32 dev vfar; ip addr add 8.8.4.4/32 dev vfar; ip -6 addr add 2001:db8::2/64 dev vfar nodad
    ip addr add 192.168.77.2/24 dev lfar
    ip link set vfar up; ip link set lfar up'
user_id=6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f
cat > "$work/server.json" <<JSON
{"log": {"loglevel": "warning"},
 "inbounds": [{"listen": "::", "port": 443, "protocol": "vless",
               "settings": {"clients": [{"id": "$user_id"}], "decryption": "none"},
               "streamSettings": {"network": "tcp", "security": "none"}}],
 "outbounds": [{"protocol": "freedom"}]}
JSON
touch "$work/far.log"; chmod 666 "$work/far.log"
nsenter --net=/proc/$far/ns/net v2ray -c "$work/server.json" >"$work/server.out" 2>&1 & pids+=($!)
nsenter --net=/proc/$far/ns/net python3 "$source_dir/tests/helper/far_side.py" "$work/far.log" >"$work/far.out" 2>&1 & pids+=($!)

# The core the helper runs: a copy without the file capability Debian's has (a file
# capability would clear the ambient one at exec).
mkdir -p "$work/core"
cp /usr/bin/v2ray "$work/core/xray"; chmod 755 "$work/core/xray"
# The geo files the routing modes name, as the Windows build ships them.
geo="$source_dir/../shared/toolchains/v2ray-4.34-windows-amd64.tar.xz"
[ -f "$geo" ] && tar -xJf "$geo" -C "$work/core" geoip.dat geosite.dat

# The private system bus.
mkdir -p "$work/bus.d" "$work/services" "$work/actions" "$work/rules"
cp /usr/share/polkit-1/actions/org.freedesktop.policykit.policy "$work/actions/" 2>/dev/null || true
if $installed; then
    cp /usr/share/dbus-1/system.d/org.vexlora.Helper1.conf "$work/bus.d/"
    cp /usr/share/polkit-1/actions/org.vexlora.helper.policy "$work/actions/"
    cp /usr/share/dbus-1/system-services/org.vexlora.Helper1.service "$work/services/"
else
    cp "$source_dir/packaging/linux/helper/org.vexlora.Helper1.conf" "$work/bus.d/"
    cp "$source_dir/packaging/linux/helper/org.vexlora.helper.policy" "$work/actions/"
    sed -e "s#@HELPER@#$helper#" -e "s#@CORE@#$work/core/xray --idle-exit-ms=2000#" \
        "$source_dir/packaging/linux/helper/org.vexlora.Helper1.service.in" > "$work/services/org.vexlora.Helper1.service"
fi
cat > "$work/rules/50-vexlora-test.rules" <<'RULES'
polkit.addRule(function(action, subject) {
    if (action.id == "org.vexlora.helper.protect" && subject.user == "nobody")
        return polkit.Result.YES;
});
RULES
cat > "$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_destination="org.freedesktop.DBus"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
  </policy>
  <policy user="root"><allow own="*"/><allow send_destination="*"/></policy>
  <include>/usr/share/dbus-1/system.d/org.freedesktop.PolicyKit1.conf</include>
  <includedir>$work/bus.d</includedir>
  <servicedir>$work/services</servicedir>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile >"$work/bus.out" 2>&1 & pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus_socket"
for _ in $(seq 100); do [ -S "$work/system_bus_socket" ] && break; sleep 0.02; done
unshare -m --propagation private -- sh -c "
    mount --bind '$work/actions' /usr/share/polkit-1/actions
    mkdir -p /etc/polkit-1/rules.d && mount --bind '$work/rules' /etc/polkit-1/rules.d
    exec /usr/lib/polkit-1/polkitd --no-debug" >"$work/polkit.out" 2>&1 & pids+=($!)
for _ in $(seq 200); do
    dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.PolicyKit1 2>/dev/null | grep -q true && break
    sleep 0.05
done
for _ in $(seq 100); do grep -q ready "$work/far.out" 2>/dev/null && break; sleep 0.05; done

export VEXLORA_FAR_LOG="$work/far.log"
export VEXLORA_TEST_LINK="vless://$user_id@198.18.0.2:443?type=tcp&security=none#Far"
export VEXLORA_PROTECTION_WORK="$work"
mkdir -p "$work/home"; chown nobody "$work/home"
export HOME_OF_NOBODY="$work/home"
status=0
"$@" || status=$?
if [ $status -ne 0 ]; then
    echo "--- the bus, the helper and polkit said:"; cat "$work/bus.out" "$work/polkit.out" | tail -60
    echo "--- the far side said:"; cat "$work/far.out" "$work/server.out" | tail -30
fi
exit $status
