#!/usr/bin/env bash
# The client started where it has no display (over ssh, DISPLAY unset) ends
# with a failure and says why on the terminal, not with a bare "Aborted".
set -uo pipefail
client=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
err=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
        "$client" --server http://127.0.0.1:9 2>&1 >/dev/null)
status=$?
if [ "$status" -eq 0 ]; then
  echo "FAIL: the client ended well without a display"
  exit 1
fi
if ! grep -q "no Qt platform plugin could be initialized" <<<"$err"; then
  echo "FAIL: the client ended ($status) without saying why; it said:"
  printf '%s\n' "$err"
  exit 1
fi
echo "PASS: it said: $(head -n 1 <<<"$err")"
