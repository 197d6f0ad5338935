#!/usr/bin/env bash
# Builds from scratch under AddressSanitizer and UBSan with warnings as errors,
# builds every target of the release preset too, and runs every suite inside
# a private desktop session. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cd "$root"
# The C++ tree keeps the one layout of .clang-format.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
rm -rf build/ci
# Inside CI a suite that skips fails: a missing service is no pass.
"$root/scripts/build.sh" ci -DMARLOW_FAIL_ON_SKIP=ON
# Every view of the module passes qmllint against the built module (its
# qmldir, qmltypes and resources); a warning fails the run.
cmake --build --preset ci --target marlow_qml_qmllint
# Every target of the release preset (client, demo server, benchmarks), so
# nothing that only one preset builds breaks unseen; the newcomer's suite
# starts this build the way run.sh does.
"$root/scripts/build.sh" release

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
"$root/scripts/desktop-session.sh" --require-desktop ctest --preset ci -j"$(nproc)"
