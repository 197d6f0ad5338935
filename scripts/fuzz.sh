#!/usr/bin/env bash
# Fuzzes the client's readers of outside data with libFuzzer. Builds the
# harnesses of tests/fuzz/ with clang (the fuzz preset, in build/fuzz) and
# runs one of them, or every one in turn.
#   scripts/fuzz.sh NAME [SECONDS]   one harness, SECONDS long (default 60)
#   scripts/fuzz.sh all [SECONDS]    every harness, SECONDS each
#   scripts/fuzz.sh list             the harnesses' names
# FUZZ_JOBS=N runs N fuzzing processes for a harness (libFuzzer's -fork);
# FUZZ_RUNS=N also ends a harness's run after N executions;
# FUZZ_KEEP_GOING=1 keeps fuzzing after a finding (for a fault known and not
# yet mended), saving each. The runs are niced, so fuzzing gives way to
# everything else.
#
# A run starts from the harness's seeds (tests/fuzz/corpus/NAME) and the
# inputs of faults already mended (tests/fuzz/crashes/NAME), keeps what it
# learns in build/fuzz/corpus/NAME and writes an input that breaks a promise
# to build/fuzz/findings/NAME/. Once the fault is mended, with a test, copy
# that input into tests/fuzz/crashes/NAME/ under a name that says what it
# holds: CI replays it from then on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fuzz_dir="$root/tests/fuzz"

harnesses() {
  for file in "$fuzz_dir"/*.cpp; do
    name=$(basename "$file" .cpp)
    [ "$name" = replay_main ] || echo "$name"
  done
}

usage() {
  echo "usage: scripts/fuzz.sh NAME|all|list [SECONDS]" >&2
  echo "harnesses: $(harnesses | tr '\n' ' ')" >&2
  exit 2
}

[ $# -ge 1 ] || usage
what=$1
seconds=${2:-60}
[[ "$seconds" =~ ^[0-9]+$ ]] || usage
if [ "$what" = list ]; then
  harnesses
  exit 0
fi
if [ "$what" = all ]; then
  mapfile -t chosen < <(harnesses)
else
  known=$(harnesses)
  grep -qx -- "$what" <<<"$known" || usage
  chosen=("$what")
fi

# A configured fuzz build had what it needs; checking every package each run is slow.
[ -f "$root/build/fuzz/CMakeCache.txt" ] || "$root/scripts/install-deps.sh"
cd "$root"
targets=()
for name in "${chosen[@]}"; do targets+=("fuzz_$name"); done
# Several runs may start at once (one shell per harness): one builds at a time.
mkdir -p "$root/build/fuzz"
(
  flock 9
  # Configured once; the build itself configures again when a list changed.
  [ -f "$root/build/fuzz/CMakeCache.txt" ] || cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j"${FUZZ_BUILD_JOBS:-$(nproc)}" --target "${targets[@]}"
) 9>"$root/build/fuzz/.build-lock"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

failed=0
for name in "${chosen[@]}"; do
  work="$root/build/fuzz/corpus/$name"
  findings="$root/build/fuzz/findings/$name"
  log="$root/build/fuzz/logs/$name.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  seeds=("$fuzz_dir/corpus/$name")
  [ -d "$fuzz_dir/crashes/$name" ] && seeds+=("$fuzz_dir/crashes/$name")
  jobs=()
  if [ "${FUZZ_JOBS:-1}" -gt 1 ] || [ -n "${FUZZ_KEEP_GOING:-}" ]; then jobs=("-fork=${FUZZ_JOBS:-1}"); fi
  if [ -n "${FUZZ_KEEP_GOING:-}" ]; then jobs+=(-ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1); fi
  if [ -n "${FUZZ_RUNS:-}" ]; then jobs+=("-runs=$FUZZ_RUNS"); fi
  echo "fuzz: $name for ${seconds} s (log: ${log#"$root"/})"
  status=0
  nice -n 10 "$root/build/fuzz/tests/fuzz/fuzz_$name" "${jobs[@]}" \
    -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" "${seeds[@]}" >"$log" 2>&1 || status=$?
  # The log holds what the readers print, not always UTF-8: read it as text (-a).
  runs=$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
  # A forked run reports its total on its progress lines ("#N: cov: ...").
  [ -n "$runs" ] || runs=$(grep -ao '^#[0-9]*' "$log" | tr -d '#' | tail -1 || true)
  found=$(find "$findings" -type f | wc -l)
  echo "fuzz: $name: ${runs:-?} executions, $found inputs in ${findings#"$root"/}"
  if [ "$status" -ne 0 ] || [ "$found" -gt 0 ]; then
    failed=1
    grep -a -m1 -A3 -E 'promise broken|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' "$log" || true
  fi
done
exit "$failed"
