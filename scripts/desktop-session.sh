#!/usr/bin/env bash
# Runs a command inside a private desktop session: its own session bus and an
# unlocked, empty gnome-keyring, with home and XDG folders in a scratch folder,
# so tests touch neither the user's keyring nor their settings.
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
  scratch=$(mktemp -d /tmp/marlow-session.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/home" "$scratch/data" "$scratch/config" "$scratch/cache" "$scratch/run"
  chmod 700 "$scratch/run"
  export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
         XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run"
  unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
  dbus-run-session -- "$0" --inside "$@"
  exit $?
fi
shift
# Unlocking with a password makes the login keyring without a prompt; it is a
# throwaway keyring in the scratch folder, so the password protects nothing.
eval "$(printf 'marlow-test' | gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL
"$@"
