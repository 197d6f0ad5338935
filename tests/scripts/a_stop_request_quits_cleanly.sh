#!/usr/bin/env bash
# The client asked to stop (SIGTERM from a logout or a service manager,
# SIGINT from the terminal, SIGHUP when it closes) quits as its close button
# makes it: exit status 0 and its single-instance socket gone, so the next
# start finds nothing left over.
set -uo pipefail
# Jobs of their own: a script's background job would start with SIGINT ignored.
set -m
client=$1
failed=0
for signal in TERM INT HUP; do
  home=$(mktemp -d)
  mkdir -m 700 "$home/run"
  env HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
      XDG_DATA_HOME="$home/data" QT_QPA_PLATFORM=offscreen \
      "$client" --server http://127.0.0.1:9 >"$home/out.log" 2>&1 &
  pid=$!
  # Started once it holds its single-instance socket and its window is made.
  for _ in $(seq 1 100); do
    compgen -G "$home/run/marlow-*" >/dev/null && break
    sleep 0.1
  done
  sleep 2
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  left=$(compgen -G "$home/run/marlow-????????????????" || true)
  if [ "$status" -ne 0 ] || [ -n "$left" ]; then
    echo "FAIL: after SIG$signal the client ended with $status, leaving '${left}'"
    tail -n 20 "$home/out.log"
    failed=1
  else
    echo "PASS: SIG$signal ends it with 0 and nothing left"
  fi
  rm -rf "$home"
done
exit "$failed"
