# Sourced by the protection scripts (as root, in scripts/protection-env.sh's world): `fail`,
# and `as_user USER COMMAND...`, which runs a step as another user with CAP_NET_ADMIN only
# (to read the rules back) and the home the world made.
fail() { echo "FAIL: $*"; exit 1; }
as_user() { local user=$1; shift; setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups \
    --inh-caps=+net_admin --ambient-caps=+net_admin env HOME="$HOME_OF_NOBODY" "$@"; }
