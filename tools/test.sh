#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, builds everything and runs every test:
# once in a release build, once with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
Root=$(pwd)
Jobs=$(nproc)

Packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libcurl4-openssl-dev nodejs npm)
Missing=()
for Package in "${Packages[@]}"; do
  dpkg-query -W -f='${Status}' "$Package" 2>/dev/null | grep -q "install ok installed" || Missing+=("$Package")
done
# npm is not a Debian package where Node comes from elsewhere; a working npm is enough.
if command -v npm >/dev/null 2>&1; then
  Missing=("${Missing[@]/npm}"); Missing=("${Missing[@]/nodejs}")
fi
Wanted=()
for Package in "${Missing[@]}"; do [ -n "$Package" ] && Wanted+=("$Package"); done
if [ ${#Wanted[@]} -gt 0 ]; then
  echo "Installing: ${Wanted[*]}"
  Sudo=""; [ "$(id -u)" -ne 0 ] && Sudo="sudo"
  $Sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $Sudo apt-get install -y -qq "${Wanted[@]}"
fi

if [ ! -d tools/receiver/node_modules ] || [ tools/receiver/package-lock.json -nt tools/receiver/node_modules ]; then
  (cd tools/receiver && npm ci --no-audit --no-fund --loglevel=error)
fi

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
