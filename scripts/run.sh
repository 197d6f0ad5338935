#!/usr/bin/env bash
# Builds the client (release) and starts it. Arguments go to the client.
#   scripts/run.sh                      the demo server on a free loopback port, and the client against it
#   scripts/run.sh --server URL         the client alone, against that server (MARLOW_SERVER likewise)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Only what start.sh starts: the client and the demo server.
"$root/scripts/build.sh" release marlow marlow_demo_server
exec "$root/scripts/start.sh" "$@"
