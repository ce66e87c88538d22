#!/usr/bin/env bash
# The main job, on a fresh machine: installs what is missing, builds the program, starts
# the local receiver, runs the program with the shipped content pointed at it, prints
# what the receiver got, and stops the receiver. Arguments go to the program, e.g.
#   tools/main-job.sh -Content=/path/to/Other.graph
# With -UploadURL= among them, the upload goes there instead and the receiver shows nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

Work=$(mktemp -d)
ReceiverPid=
stop_receiver() {
  if [ -n "$ReceiverPid" ]; then
    kill "$ReceiverPid" 2>/dev/null || true
    wait "$ReceiverPid" 2>/dev/null || true
  fi
  rm -rf "$Work"
}
# Set before anything is started, so that no exit leaves the receiver or the folder behind.
trap stop_receiver EXIT

# Quiet unless a step fails; then its whole output is shown.
run_quietly() {
  local Log=$Work/step.log
  if ! "$@" >"$Log" 2>&1; then
    cat "$Log" >&2
    echo "Failed: $*" >&2
    exit 1
  fi
}

Build=${PLENVARO_BUILD_DIR:-build}
echo "== build ($Build)"
run_quietly cmake -S . -B "$Build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_quietly cmake --build "$Build" --target PlenvaroGame -j"$(nproc)"
Program=$Build/Staged/Plenvaro/Binaries/Linux/Plenvaro

node tools/receiver/receiver.js --port 0 >"$Work/receiver.out" 2>"$Work/receiver.err" &
ReceiverPid=$!

# The receiver's first line is {"port":N}.
for _ in $(seq 1 100); do
  [ -s "$Work/receiver.out" ] && break
  kill -0 "$ReceiverPid" 2>/dev/null || { cat "$Work/receiver.err" >&2; echo "The receiver did not start" >&2; exit 1; }
  sleep 0.1
done
Port=$(sed -n '1s/[^0-9]*\([0-9][0-9]*\).*/\1/p' "$Work/receiver.out")
[ -n "$Port" ] || { echo "The receiver did not report its port" >&2; exit 1; }
Receiver="http://127.0.0.1:$Port"

# The program reads option names without regard to case, and so does this check.
Args=("$@")
HasUploadURL=false
for Arg in "${Args[@]}"; do
  case "${Arg,,}" in
    -uploadurl=*) HasUploadURL=true ;;
  esac
done
$HasUploadURL || Args=("-UploadURL=$Receiver/upload" "${Args[@]}")
echo "== run: $Program ${Args[*]}"
Status=0
"$Program" "${Args[@]}" || Status=$?
echo "== the program exited with $Status"

echo "== received by $Receiver"
node tools/show-received.js "$Receiver" || true
exit "$Status"
