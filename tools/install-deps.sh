#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building, testing and running the
# project, and the receiver's npm packages from their lockfile. Does nothing when all is there.
set -euo pipefail
cd "$(dirname "$0")/.."

# Tools found by command, libraries by their Debian package.
declare -A CommandPackage=([clang++]=clang [cmake]=cmake [g++]=g++ [make]=make [node]=nodejs [npm]=npm [openssl]=openssl)
# libclang-rt-14-dev: clang's sanitizer runtimes and libFuzzer.
LibraryPackages=(libgtest-dev libgmock-dev libbenchmark-dev libcurl4-openssl-dev libclang-rt-14-dev)

Wanted=()
for Command in "${!CommandPackage[@]}"; do
  command -v "$Command" >/dev/null 2>&1 || Wanted+=("${CommandPackage[$Command]}")
done
for Package in "${LibraryPackages[@]}"; do
  dpkg-query -W -f='${Status}' "$Package" 2>/dev/null | grep -q "install ok installed" || Wanted+=("$Package")
done

if [ ${#Wanted[@]} -gt 0 ]; then
  echo "Installing: ${Wanted[*]}"
  Sudo=""
  [ "$(id -u)" -ne 0 ] && Sudo="sudo"
  $Sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $Sudo apt-get install -y -qq "${Wanted[@]}" >/dev/null
fi

Receiver=tools/receiver
if [ ! -f "$Receiver/node_modules/.package-lock.json" ] || ! cmp -s "$Receiver/package-lock.json" "$Receiver/node_modules/.lock-source"; then
  (cd "$Receiver" && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.lock-source)
fi
