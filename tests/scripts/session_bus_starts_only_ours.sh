#!/usr/bin/env bash
# The private desktop session's bus can start the keyring and the
# accessibility bus, and nothing else the machine offers: here a notification
# daemon planted among the machine's services, as a desktop has one.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
planted=$(mktemp -d)
trap 'rm -rf "$planted"' EXIT
mkdir -p "$planted/dbus-1/services"
cat >"$planted/dbus-1/services/org.example.PlantedNotifications.service" <<'SERVICE'
[D-BUS Service]
Name=org.freedesktop.Notifications
Exec=/bin/false
SERVICE

names=$(XDG_DATA_DIRS="$planted:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
  "$root/scripts/desktop-session.sh" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
  /org/freedesktop/DBus org.freedesktop.DBus.ListActivatableNames)
status=0
for wanted in org.freedesktop.secrets org.a11y.Bus; do
  if ! grep -q "\"$wanted\"" <<<"$names"; then
    echo "FAIL: $wanted cannot be started on the session's bus" >&2
    status=1
  fi
done
if grep -q '"org.freedesktop.Notifications"' <<<"$names"; then
  echo "FAIL: the machine's notification daemon can be started on the session's bus" >&2
  status=1
fi
if [ "$status" = 0 ]; then
  echo "PASS: the session's bus starts only the suites' own services"
fi
exit "$status"
