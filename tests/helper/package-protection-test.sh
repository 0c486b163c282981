#!/usr/bin/env bash
# The installed package's helper, in the world of scripts/protection-env.sh --installed (as
# root): it activates through the bus, the client connects in whole-system mode through it,
# `vexlora --restore-network` and removing the package leave no table and no rule.
# Usage: package-protection-test.sh TST_PROTECTION
set -euo pipefail
test_program=$1
source "$(dirname "$0")/as-user.sh"
block() { as_user nobody dbus-send --system --print-reply --dest=org.vexlora.Helper1 /org/vexlora/Helper1 \
    org.vexlora.Helper1.Block boolean:true >/dev/null; }
rules_before=$(ip rule; ip -6 rule)

as_user nobody "$test_program" wholeSystemModeCarriesEveryProgram >/dev/null || fail "whole-system mode through the installed helper"
pgrep -f /usr/lib/vexlora/vexlora-helper >/dev/null || fail "the installed helper was not the one activated"
echo "the installed helper activated through the bus and carried whole-system mode"

block
nft list tables | grep -q vexlora_block || fail "no block"
as_user nobody env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$HOME_OF_NOBODY" /usr/bin/vexlora --restore-network >/dev/null \
    || fail "vexlora --restore-network failed"
nft list tables | grep -q vexlora && fail "vexlora --restore-network left a table"
echo "the installed vexlora --restore-network removed the block"

block
nft list tables | grep -q vexlora_block || fail "no block"
DEBIAN_FRONTEND=noninteractive dpkg -r vexlora >/dev/null
nft list tables | grep -q vexlora && fail "removing the package left a table"
[ "$(ip rule; ip -6 rule)" = "$rules_before" ] || fail "removing the package left a rule"
echo "removing the package took the helper's tables away"
