#!/usr/bin/env bash
# The one build step of run.sh and test.sh: installs what is missing,
# configures a preset and builds it.
#   scripts/build.sh PRESET [-DNAME=VALUE ...] [TARGET ...]
# Without targets, every target of the preset is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ]; then
  echo "usage: scripts/build.sh PRESET [-DNAME=VALUE ...] [TARGET ...]" >&2
  exit 2
fi
preset=$1
shift
definitions=()
targets=()
for arg in "$@"; do
  case "$arg" in
    -D*) definitions+=("$arg") ;;
    *) targets+=(--target "$arg") ;;
  esac
done
"$root/scripts/install-deps.sh"
cd "$root"
cmake --preset "$preset" "${definitions[@]}" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)" "${targets[@]}"
