#!/usr/bin/env bash
# Fuzzes one libFuzzer target for a given time on a few cores, starting from its seed corpus,
# and prints what the run did. Usage: tools/fuzz.sh TARGET SECONDS [libFuzzer options...]
# with TARGET one of the folders of tests/Fuzz/Corpus (Content, Converter, Form); the
# target's dictionary tests/Fuzz/TARGET.dict is used where there is one.
# Works in a scratch folder outside the repository ($PLENVARO_FUZZ_DIR, default
# /tmp/plenvaro-fuzz/TARGET): new inputs go to its "corpus", inputs that fail to its
# "findings", the fuzzer's output to fuzz.log. Builds in build-fuzz ($PLENVARO_FUZZ_BUILD_DIR);
# runs $PLENVARO_FUZZ_JOBS processes (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
Root=$(pwd)
Seeds=tests/Fuzz/Corpus

usage() {
  echo "usage: tools/fuzz.sh TARGET SECONDS [libFuzzer options...]; TARGET is one of: $(ls "$Seeds" | paste -sd " ")" >&2
  exit 1
}
[ $# -ge 2 ] || usage
Target=$1
Seconds=$2
shift 2
if [ -z "$Target" ] || [ ! -d "$Seeds/$Target" ]; then
  echo "fuzz.sh: unknown target \"$Target\"" >&2
  usage
fi
if ! [[ "$Seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz.sh: SECONDS must be a whole number above 0, not \"$Seconds\"" >&2
  usage
fi

BuildDir=${PLENVARO_FUZZ_BUILD_DIR:-build-fuzz}
WorkDir=${PLENVARO_FUZZ_DIR:-/tmp/plenvaro-fuzz/$Target}
Jobs=${PLENVARO_FUZZ_JOBS:-4}
Corpus=$WorkDir/corpus
Findings=$WorkDir/findings
Log=$WorkDir/fuzz.log
mkdir -p "$Corpus" "$Findings"

tools/install-deps.sh
cmake -S "$Root" -B "$BuildDir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLENVARO_FUZZ=ON >/dev/null
cmake --build "$BuildDir" -j"$Jobs" --target "${Target}Fuzzer"

Options=()
[ -f "tests/Fuzz/$Target.dict" ] && Options+=(-dict="tests/Fuzz/$Target.dict")
FindingsBefore=$(find "$Findings" -type f | wc -l)
echo "== fuzzing $Target for $Seconds s with $Jobs processes; corpus $Corpus, log $Log"
# Findings are kept and the run goes on, so that one run reports all it found.
"$BuildDir/tests/Fuzz/${Target}Fuzzer" -fork="$Jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -max_total_time="$Seconds" -max_len=4096 -timeout=30 -artifact_prefix="$Findings/" "${Options[@]}" "$@" \
  "$Corpus" "$Seeds/$Target" >"$Log" 2>&1 || true

# The last progress line of fork mode: "#runs: cov: N ft: N corp: N exec/s: N oom/timeout/crash: a/b/c time: Ns ...".
Last=$(grep -E '^#[0-9]+: cov:' "$Log" | tail -n 1 || true)
if [ -z "$Last" ]; then
  echo "fuzz.sh: the fuzzer reported no progress; see $Log" >&2
  tail -n 20 "$Log" >&2
  exit 1
fi
Field() { sed -E "s|.*[ #]$1:? ([^ ]+).*|\1|" <<<"$Last"; }
Runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$Last")
Elapsed=$(Field time | tr -d s)
echo "executions:  $Runs in $Elapsed s, $((Runs / (Elapsed > 0 ? Elapsed : 1))) per second"
echo "coverage:    $(Field cov) edges, $(Field ft) features"
echo "corpus:      $(Field corp) inputs"
echo "oom/timeout/crash: $(Field 'oom/timeout/crash')"
FindingsNow=$(find "$Findings" -type f | wc -l)
echo "findings:    $((FindingsNow - FindingsBefore)) new in $Findings"
[ "$FindingsNow" -eq "$FindingsBefore" ]
