#!/usr/bin/env bash
# What a command leaves running in the private desktop session (the keyring
# daemon, here a writer started in the background) ends with the session,
# and the session's own exit status stands: a process still writing into the
# scratch folder as it was removed failed a run that had passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

session_processes() {
  for pid in $(pgrep -u "$(id -u)" || true); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$1"; then
      echo "$pid"
    fi
  done
}

status=0
run_folder=$("$root/scripts/desktop-session.sh" bash -c '
  setsid bash -c "while :; do mkdir -p \"\$XDG_DATA_HOME/keyrings\"; : >\"\$XDG_DATA_HOME/keyrings/\$RANDOM\"; done" \
    </dev/null >/dev/null 2>&1 &
  echo "$XDG_RUNTIME_DIR"') || status=$?
left=$(session_processes "$run_folder" | tr '\n' ' ')
if [ -n "$left" ]; then
  kill $left 2>/dev/null || true
  echo "FAIL: processes of the session are still running: $left" >&2
  status=1
fi
if [ -z "$run_folder" ]; then
  echo "FAIL: the session gave no runtime folder" >&2
  status=1
elif [ -e "$(dirname "$run_folder")" ]; then
  rm -rf "$(dirname "$run_folder")"
  echo "FAIL: the session's scratch folder was not removed" >&2
  status=1
fi
if [ "$status" = 0 ]; then
  echo "PASS: the session ended what it left running and removed its folder"
fi
exit "$status"
