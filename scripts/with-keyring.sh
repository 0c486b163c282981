#!/usr/bin/env bash
# Runs a command on its own D-Bus session bus with an unlocked gnome-keyring serving the
# Secret Service, in throwaway XDG folders; stops the keyring afterwards.
set -euo pipefail

if [ -z "${VEXLORA_KEYRING_BUS:-}" ]; then
    export VEXLORA_KEYRING_BUS=1
    exec dbus-run-session -- "$0" "$@"
fi

scratch=$(mktemp -d)
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"

# A fresh keyring each run, unlocked with a random password nobody needs to know.
head -c 24 /dev/urandom | base64 | tr -d '\n' |
    gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
trap 'kill "$keyring" 2>/dev/null; wait "$keyring" 2>/dev/null; rm -rf "$scratch"' EXIT

for _ in $(seq 1 200); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
        break
    fi
    sleep 0.05
done

"$@"
