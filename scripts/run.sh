#!/usr/bin/env bash
# Builds the client (release) and starts it. Arguments go to the client,
# e.g. scripts/run.sh --server https://assistant.example.org
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
exec "$root/build/release/src/marlow" "$@"
