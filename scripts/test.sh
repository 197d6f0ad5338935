#!/usr/bin/env bash
# Builds from scratch under AddressSanitizer and UBSan with warnings as errors,
# and runs every suite. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cd "$root"
# The C++ tree keeps the one layout of .clang-format.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
rm -rf build/ci
cmake --preset ci
cmake --build --preset ci -j"$(nproc)"
# Every view of the module passes qmllint against the built module (its
# qmldir, qmltypes and resources); a warning fails the run.
cmake --build --preset ci --target marlow_qml_qmllint

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:suppressions=$root/tests/asan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
"$root/scripts/desktop-session.sh" ctest --preset ci -j"$(nproc)"
