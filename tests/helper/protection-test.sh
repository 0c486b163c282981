#!/usr/bin/env bash
# The whole-system protection, end to end, in the world of scripts/protection-env.sh (as
# root): what only root can do around the client's own test (tst_Protection, run as the
# user polkit grants): a table and a rule of someone else's that must stay, a user polkit
# does not grant, the helper killed, `vexlora --restore-network`.
# Usage: protection-test.sh TST_PROTECTION VEXLORA
set -euo pipefail
test_program=$1 client=$2
source "$(dirname "$0")/as-user.sh"
call() { local user=$1 method=$2; shift 2
    as_user "$user" dbus-send --system --print-reply --dest=org.vexlora.Helper1 /org/vexlora/Helper1 \
        "org.vexlora.Helper1.$method" "$@" 2>&1; }
tables() { nft list tables; }

# Someone else's table and policy-routing rule, with the mark and table the helper would
# choose first: it must choose others and leave these alone.
nft add table inet someone_else
nft add chain inet someone_else output '{ type filter hook output priority 0; policy accept; }'
ip rule add fwmark 0x7678 lookup 30326
ip -6 rule add fwmark 0x7678 lookup 30326

# A user polkit does not grant is refused, and changes nothing.
refused=$(call daemon Block boolean:true || true)
grep -q "NotAuthorized" <<<"$refused" || fail "an ungranted user was not refused: $refused"
tables | grep -q vexlora && fail "a refused call left a table"
echo "an ungranted user is refused"

as_user nobody "$test_program"

# The client in a cgroup of its own, as a desktop starts it: its own checks leave as they are.
cgroup_root=$(findmnt -t cgroup2 -n -o TARGET | head -n 1)
if [ -n "$cgroup_root" ]; then
    own="$cgroup_root/vexlora-own-$$"
    mkdir "$own"
    # Moved in, then exec'ed into the test: nothing but the client in its cgroup.
    sh -c 'echo $$ > "$1/cgroup.procs"; shift; exec "$@"' sh "$own" \
        setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=+net_admin --ambient-caps=+net_admin \
        env HOME="$HOME_OF_NOBODY" VEXLORA_OWN_CGROUP=1 "$test_program" theClientsOwnChecksLeaveAsTheyAre \
        || { rmdir "$own" 2>/dev/null; fail "the client's own checks in its own cgroup"; }
    rmdir "$own"
    echo "the client's own checks left as they are from its own cgroup"
fi

nft list table inet someone_else >/dev/null || fail "someone else's table went"
ip rule | grep -q "fwmark 0x7678 lookup 30326" || fail "someone else's rule went"
ip -6 rule | grep -q "fwmark 0x7678 lookup 30326" || fail "someone else's IPv6 rule went"
echo "someone else's table and rules are untouched"

# The helper killed while it holds a block: the kernel removes its tables with it (this
# fails open, on purpose: a broken helper never locks the user out).
call nobody Block boolean:true >/dev/null
tables | grep -q vexlora_block || fail "no block to begin with"
helper=$(pgrep -x vexlora-helper) || fail "the helper is not running"
started=$(date +%s%N)
kill -KILL "$helper"
for _ in $(seq 100); do tables | grep -q vexlora_block || break; sleep 0.01; done
tables | grep -q vexlora && fail "the tables outlived the helper"
echo "the helper killed: its tables went in $(( ($(date +%s%N) - started) / 1000000 )) ms"

# vexlora --restore-network: the block and the whole-system route go, through the helper.
call nobody Block boolean:true >/dev/null
tables | grep -q vexlora_block || fail "no block to begin with"
started=$(date +%s%N)
as_user nobody env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$HOME_OF_NOBODY" "$client" --restore-network \
    || fail "vexlora --restore-network failed"
tables | grep -q vexlora && fail "vexlora --restore-network left a table"
curl -sS -m 2 -o /dev/null http://198.18.0.2:8080/ || fail "traffic did not come back after --restore-network"
echo "vexlora --restore-network restored traffic in $(( ($(date +%s%N) - started) / 1000000 )) ms"
