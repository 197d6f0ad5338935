#!/usr/bin/env bash
# Runs a command inside a private desktop session: its own session bus and an
# unlocked, empty gnome-keyring, with home and XDG folders in a scratch folder,
# so tests touch neither the user's keyring nor their settings.
#   scripts/desktop-session.sh [--require-desktop] COMMAND [ARG ...]
# With --require-desktop (CI), the session must have everything the suites
# use: a keyring on the bus, and an X server with a window manager that can be
# started. Anything missing ends the run, before the command, with a message.
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
  require=no
  if [ "${1:-}" = "--require-desktop" ]; then
    require=yes
    shift
  fi
  scratch=$(mktemp -d /tmp/marlow-session.XXXXXX)
  # The session's own processes have ended by now; a folder that still
  # cannot go is left behind rather than failing a run that passed.
  trap 'for _ in 1 2 3; do rm -rf "$scratch" 2>/dev/null && break; sleep 0.2; done' EXIT
  mkdir -p "$scratch/home" "$scratch/data" "$scratch/config" "$scratch/cache" "$scratch/run"
  chmod 700 "$scratch/run"
  export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
         XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run"
  unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
  # The bus starts only the machine's services the suites use: the keyring's,
  # the accessibility bus and dconf. A desktop's own notification daemon or
  # portal, which most machines can start, would answer in place of the
  # suites' fakes (and draw on their displays).
  mkdir -p "$scratch/services"
  IFS=: read -r -a data_folders <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
  for service in org.freedesktop.secrets org.gnome.keyring org.gnome.keyring.SystemPrompter \
                 org.gnome.keyring.PrivatePrompter org.a11y.Bus ca.desrt.dconf; do
    for folder in "${data_folders[@]}"; do
      if [ -f "$folder/dbus-1/services/$service.service" ]; then
        ln -s "$folder/dbus-1/services/$service.service" "$scratch/services/"
        break
      fi
    done
  done
  cat >"$scratch/session.conf" <<CONFIG
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$scratch/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <limit name="max_incoming_bytes">1000000000</limit>
  <limit name="max_outgoing_bytes">1000000000</limit>
  <limit name="max_message_size">1000000000</limit>
  <limit name="service_start_timeout">120000</limit>
  <limit name="auth_timeout">240000</limit>
  <limit name="max_completed_connections">100000</limit>
  <limit name="max_connections_per_user">100000</limit>
</busconfig>
CONFIG
  MARLOW_REQUIRE_DESKTOP=$require dbus-run-session --config-file="$scratch/session.conf" -- "$0" --inside "$@"
  exit $?
fi
shift

fail() {
  echo "desktop-session: $*" >&2
  exit 1
}

# Unlocking with a password makes the login keyring without a prompt; it is a
# throwaway keyring in the scratch folder, so the password protects nothing.
keyring_output=$(printf 'marlow-test' | gnome-keyring-daemon --unlock --components=secrets --daemonize 2>&1) ||
  keyring_status=$?
if [ -n "${keyring_status:-}" ]; then
  if [ "$MARLOW_REQUIRE_DESKTOP" = yes ]; then
    fail "gnome-keyring-daemon did not start (exit ${keyring_status}): ${keyring_output}"
  fi
  echo "desktop-session: no keyring (gnome-keyring-daemon: ${keyring_output}); suites that need it skip" >&2
else
  eval "$(printf '%s\n' "$keyring_output" | grep -E '^GNOME_KEYRING_[A-Z_]+=')"
  export GNOME_KEYRING_CONTROL
fi

if [ "$MARLOW_REQUIRE_DESKTOP" = yes ]; then
  # The Secret Service must answer on the bus, not merely have been started.
  has_secrets() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
  }
  for _ in $(seq 50); do
    has_secrets && break
    sleep 0.1
  done
  has_secrets || fail "the keyring started but no Secret Service (org.freedesktop.secrets) is on the session bus"

  # The real-input suites start their own displays; one is tried here so a
  # missing or broken X server or window manager fails once, readably.
  for tool in Xvfb openbox xdotool xprop; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
  done
  display_file="$XDG_RUNTIME_DIR/display-check"
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$display_file" 2>"$XDG_RUNTIME_DIR/xvfb-check.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$display_file" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    fail "the X server (Xvfb) did not start: $(cat "$XDG_RUNTIME_DIR/xvfb-check.log")"
  fi
  check_display=":$(tr -d '\n' <"$display_file")"
  DISPLAY=$check_display openbox --sm-disable >/dev/null 2>&1 &
  openbox_pid=$!
  managed=no
  for _ in $(seq 100); do
    if DISPLAY=$check_display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      managed=yes
      break
    fi
    sleep 0.1
  done
  kill "$openbox_pid" "$xvfb_pid" 2>/dev/null || true
  wait "$openbox_pid" "$xvfb_pid" 2>/dev/null || true
  [ "$managed" = yes ] || fail "the window manager (openbox) did not take the X display $check_display"
fi

# What the command leaves running in the session (the daemonized keyring,
# anything put in the background) ends with it, as at a logout: left, it
# writes into the scratch folder while that is removed, and piles up.
end_leftovers() {
  local keep=" $$ $PPID " pid pids=()
  for pid in $(pgrep -u "$(id -u)" || true); do
    [[ $keep == *" $pid "* ]] && continue
    # The bus daemon is ended by dbus-run-session, which waits for it.
    [ "$(ps -o ppid= -p "$pid" 2>/dev/null | tr -d ' ')" = "$PPID" ] && continue
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"; then
      pids+=("$pid")
    fi
  done
  [ "${#pids[@]}" -gt 0 ] || return 0
  kill "${pids[@]}" 2>/dev/null || true
  for _ in $(seq 20); do
    local running=()
    for pid in "${pids[@]}"; do
      if kill -0 "$pid" 2>/dev/null; then running+=("$pid"); fi
    done
    [ "${#running[@]}" -gt 0 ] || return 0
    pids=("${running[@]}")
    sleep 0.1
  done
  kill -KILL "${pids[@]}" 2>/dev/null || true
}
trap end_leftovers EXIT
"$@"
