#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a release build
# (each benchmark too, briefly), once with AddressSanitizer and UndefinedBehaviorSanitizer,
# then the fuzz targets' seed corpora under both sanitizers (clang). Every step runs even
# when one before it failed; the script fails at the end if any did.
set -euo pipefail
cd "$(dirname "$0")/.."
Root=$(pwd)
Jobs=$(nproc)
# A test that hangs fails after this long instead of holding up the run.
TestTimeoutSeconds=300

tools/install-deps.sh

# run_suite Dir Target Label CMakeOptions...: configures Dir, builds Target there, then runs
# the tests that carry Label ("" for every test).
run_suite() {
  local Dir=$1 Target=$2 Label=$3
  shift 3
  cmake -S "$Root" -B "$Dir" "$@" >/dev/null &&
    cmake --build "$Dir" -j"$Jobs" --target "$Target" &&
    (cd "$Dir" && ctest --output-on-failure -j"$Jobs" --timeout "$TestTimeoutSeconds" ${Label:+-L "$Label"})
}

Failed=()
step() {
  local Name=$1; shift
  echo "== $Name"
  local Start=$SECONDS
  if "$@"; then
    echo "== $Name: passed in $((SECONDS - Start)) s"
  else
    echo "== $Name: FAILED after $((SECONDS - Start)) s"
    Failed+=("$Name")
  fi
}

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
step "release build" run_suite build all "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
step "sanitizer build (ASan, UBSan)" run_suite build-asan all "" -DCMAKE_BUILD_TYPE=Debug -DPLENVARO_SANITIZE=ON
step "fuzz corpus replay (clang, ASan, UBSan)" run_suite build-fuzz PlenvaroFuzzers fuzz \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLENVARO_FUZZ=ON

if [ ${#Failed[@]} -gt 0 ]; then
  printf '== failed: %s\n' "${Failed[@]}"
  exit 1
fi
echo "== all steps passed"
