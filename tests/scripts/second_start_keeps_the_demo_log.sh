#!/usr/bin/env bash
# A second start.sh while the first one's window is open (its client hands
# over to that window and ends) leaves the demo log the README points to
# whole: the first server's lines stay, readable as text, and both servers'
# addresses are told apart. Stand-ins play the demo server and the client.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
mkdir -p "$build/demo" "$build/src"
cat >"$build/demo/marlow_demo_server" <<'SERVER'
#!/usr/bin/env bash
echo "listening on http://127.0.0.1:$$"
while sleep 0.05; do echo "tick $$"; done
SERVER
cat >"$build/src/marlow" <<'CLIENT'
#!/usr/bin/env bash
sleep "${STAND_IN_CLIENT_SECONDS:-0}"
CLIENT
chmod +x "$build/demo/marlow_demo_server" "$build/src/marlow"
export MARLOW_BUILD_DIR="$build"

STAND_IN_CLIENT_SECONDS=2 bash "$root/scripts/start.sh" >"$build/first.out" &
first=$!
sleep 0.8
STAND_IN_CLIENT_SECONDS=0 bash "$root/scripts/start.sh" >"$build/second.out"
sleep 0.3
wait "$first"

log="$build/demo-server.log"
address_of() { sed -n 's/^marlow: 演示服务器 \([^ ]*\) .*/\1/p' "$1"; }
first_address=$(address_of "$build/first.out")
second_address=$(address_of "$build/second.out")
status=0
if [ -z "$first_address" ] || [ -z "$second_address" ] || [ "$first_address" = "$second_address" ]; then
  echo "FAIL: the starts told '$first_address' and '$second_address'" >&2
  status=1
fi
if [ "$(tr -d '\000' <"$log" | wc -c)" != "$(wc -c <"$log")" ]; then
  echo "FAIL: the log holds NUL bytes: it was cut under a server still writing" >&2
  status=1
fi
if ! grep -qxF "listening on $first_address" "$log"; then
  echo "FAIL: the first server's lines are gone from the log" >&2
  status=1
fi
if [ "$status" = 0 ]; then
  echo "PASS: the second start kept the first server's log"
fi
exit "$status"
