#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a release
# build, once with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
Root=$(pwd)
Jobs=$(nproc)

tools/install-deps.sh

run_suite() {
  local Dir=$1; shift
  cmake -S "$Root" -B "$Dir" "$@" >/dev/null
  cmake --build "$Dir" -j"$Jobs"
  (cd "$Dir" && ctest --output-on-failure -j"$Jobs")
}

echo "== release build"
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== sanitizer build (ASan, UBSan)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DPLENVARO_SANITIZE=ON
