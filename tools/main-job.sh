#!/usr/bin/env bash
# The main job, on a fresh machine: installs what is missing, builds the program, starts
# the local receiver, runs the program with the shipped content pointed at it, prints
# what the receiver got, and stops the receiver. Arguments go to the program, e.g.
#   tools/main-job.sh -Content=/path/to/Other.graph
# With -UploadURL= among them, the upload goes there instead and the receiver shows nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

Build=${PLENVARO_BUILD_DIR:-build}
echo "== build ($Build)"
cmake -S . -B "$Build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$Build" --target PlenvaroGame -j"$(nproc)" >/dev/null
Program=$Build/Staged/Plenvaro/Binaries/Linux/Plenvaro

Work=$(mktemp -d)
node tools/receiver/receiver.js --port 0 >"$Work/receiver.out" 2>"$Work/receiver.err" &
ReceiverPid=$!
stop_receiver() {
  kill "$ReceiverPid" 2>/dev/null || true
  wait "$ReceiverPid" 2>/dev/null || true
  rm -rf "$Work"
}
trap stop_receiver EXIT

# The receiver's first line is {"port":N}.
for _ in $(seq 1 100); do
  [ -s "$Work/receiver.out" ] && break
  kill -0 "$ReceiverPid" 2>/dev/null || { cat "$Work/receiver.err" >&2; echo "The receiver did not start" >&2; exit 1; }
  sleep 0.1
done
Port=$(sed -n '1s/[^0-9]*\([0-9][0-9]*\).*/\1/p' "$Work/receiver.out")
[ -n "$Port" ] || { echo "The receiver did not report its port" >&2; exit 1; }
Receiver="http://127.0.0.1:$Port"

Args=("$@")
case " ${Args[*]:-} " in
  *" -UploadURL="* | *" -uploadurl="*) ;;
  *) Args=("-UploadURL=$Receiver/upload" "${Args[@]}") ;;
esac
echo "== run: $Program ${Args[*]}"
Status=0
"$Program" "${Args[@]}" || Status=$?
echo "== the program exited with $Status"

echo "== received by $Receiver"
node tools/show-received.js "$Receiver" || true
exit "$Status"
