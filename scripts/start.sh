#!/usr/bin/env bash
# Starts a built client, by default against the demo server. Arguments go to
# the client. run.sh calls it after building; the newcomer's real-input suite
# calls it the same way.
#   scripts/start.sh                    the demo server on a free loopback port, and the client against it
#   scripts/start.sh --server URL       the client alone, against that server (MARLOW_SERVER likewise)
# MARLOW_BUILD_DIR names the build folder (build/release by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MARLOW_BUILD_DIR:-$root/build/release}
client="$build/src/marlow"

named_server=${MARLOW_SERVER:-}
for arg in "$@"; do
  case "$arg" in
    --server|--server=*) named_server=yes ;;
  esac
done
if [ -n "$named_server" ]; then
  exec "$client" "$@"
fi

# No server named: the demo server, stopped again when the client ends. Its
# log is appended to, never cut: a second start while a window is open hands
# over to that window, whose server goes on writing here; this run's lines
# are those after `from`.
log="$build/demo-server.log"
from=$(($(stat -c %s "$log" 2>/dev/null || echo 0) + 1))
"$build/demo/marlow_demo_server" --port 0 >>"$log" 2>&1 &
demo_pid=$!
trap 'kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM

address=""
for _ in $(seq 100); do
  address=$(tail -c +"$from" "$log" | sed -n 's/^listening on //p' | head -n 1)
  if [ -n "$address" ] || ! kill -0 "$demo_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ -z "$address" ]; then
  echo "marlow: 演示服务器未能启动（$log）:" >&2
  tail -c +"$from" "$log" >&2
  exit 1
fi

echo "marlow: 演示服务器 $address — 用户名 demo，密码 demo1234"
status=0
"$client" --server "$address" "$@" || status=$?
exit "$status"
