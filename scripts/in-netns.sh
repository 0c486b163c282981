#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only a loopback interface, so
# that tests which open the client's fixed ports (10808, 10809, 10085) never collide with
# each other or with anything else on the machine, and nothing leaves it.
set -euo pipefail
if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net -- sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
exec unshare --user --map-root-user --net -- sh -c 'ip link set lo up && exec "$@"' sh "$@"
