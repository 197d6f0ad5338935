#!/usr/bin/env bash
# Builds the client (release) and starts it. Arguments go to the client.
#   scripts/run.sh                      the demo server on a free loopback port, and the client against it
#   scripts/run.sh --server URL         the client alone, against that server (MARLOW_SERVER likewise)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
client="$root/build/release/src/marlow"

named_server=${MARLOW_SERVER:-}
for arg in "$@"; do
  case "$arg" in
    --server|--server=*) named_server=yes ;;
  esac
done
if [ -n "$named_server" ]; then
  exec "$client" "$@"
fi

# No server named: the demo server, stopped again when the client ends.
log="$root/build/release/demo-server.log"
"$root/build/release/demo/marlow_demo_server" --port 0 >"$log" 2>&1 &
demo_pid=$!
trap 'kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM

address=""
for _ in $(seq 100); do
  address=$(sed -n 's/^listening on //p' "$log" | head -n 1)
  if [ -n "$address" ] || ! kill -0 "$demo_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ -z "$address" ]; then
  echo "marlow: 演示服务器未能启动（$log）:" >&2
  cat "$log" >&2
  exit 1
fi

echo "marlow: 演示服务器 $address — 用户名 demo，密码 demo1234"
status=0
"$client" --server "$address" "$@" || status=$?
exit "$status"
