#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for a bounded time on a scratch copy of its seed corpus; exits non-zero when any
# target finds a crash, a leak, a timeout or a broken check.
set -euo pipefail

usage() {
  cat <<'TEXT'
usage: fuzz/run_fuzzers.sh [-b BUILD_DIR] [-t SECONDS] [-o OUT_DIR] [-p] [TARGET...] [-- LIBFUZZER_FLAGS...]
  -b  build directory (default: build-fuzz at the top of the repository)
  -t  seconds per target (default: 7, so the six targets take about 45 s one after another)
  -o  where each target's log (TARGET.log) and crash inputs (TARGET-crashes/) go
      (default: BUILD_DIR/fuzz-out)
  -p  run the targets at the same time instead of one after another
  TARGET: line_reader, parse_line, text_routines, whole_scan, pascal_reader, pascal_decls,
          xbase_reader, c_reader
          (default: all)
TEXT
}

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build-fuzz"
seconds=7
out=""
parallel=false
while getopts "b:t:o:ph" option; do
  case $option in
    b) build=$(realpath -m "$OPTARG") ;;
    t) seconds=$OPTARG ;;
    o) out=$(realpath -m "$OPTARG") ;;
    p) parallel=true ;;
    h) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
# getopts itself takes a "--" that comes before any target: what follows it is all flags.
flags_only=false
[ "$OPTIND" -gt 1 ] && [ "${*:OPTIND-1:1}" = "--" ] && flags_only=true
shift $((OPTIND - 1))
targets=()
$flags_only || while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
extra=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(line_reader parse_line text_routines whole_scan pascal_reader pascal_decls
  xbase_reader c_reader)
out=${out:-$build/fuzz-out}

echo "== building the fuzz targets in $build"
CXX=${FUZZ_CXX:-clang++} cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVARN_FUZZ=ON -DTOLVARN_TESTS=OFF -DTOLVARN_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzzers -j "$(nproc)"

# The committed seeds are never grown: each run works on a copy that is thrown away.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvarn-fuzz-corpus-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$out"

run_target() {
  local name=$1 binary="$build/fuzz/$1_fuzz" corpus="$scratch/$1" crashes="$out/$1-crashes"
  # A target with words of its own has its own dictionary.
  local dict="$repo/fuzz/keywords.dict"
  [ -f "$repo/fuzz/$name.dict" ] && dict="$repo/fuzz/$name.dict"
  [ -x "$binary" ] || { echo "$name: no such fuzz target ($binary)" >&2; return 2; }
  mkdir -p "$corpus" "$crashes"
  cp "$repo/fuzz/corpus/$name/"* "$corpus/"
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="$dict" -artifact_prefix="$crashes/" ${extra[@]+"${extra[@]}"} \
    "$corpus" >"$out/$name.log" 2>&1
}

report() {
  local name=$1 status=$2 final
  final=$(grep -E '^#[0-9]+' "$out/$name.log" | tail -n 1 || true)
  if [ "$status" -eq 0 ]; then
    echo "$name: ok, $(grep -E '^stat::number_of_executed_units' "$out/$name.log" | awk '{print $2}') runs; ${final:-no progress line}"
  else
    echo "$name: FAILED with status $status; log $out/$name.log, inputs in $out/$name-crashes/"
    grep -E 'ERROR|check failed|runtime error|SUMMARY' "$out/$name.log" | head -n 5 | sed 's/^/    /'
  fi
}

echo "== fuzzing ${targets[*]} for $seconds s each; logs in $out"
failed=0
if $parallel; then
  pids=()
  for name in "${targets[@]}"; do run_target "$name" & pids+=($!); done
  for i in "${!targets[@]}"; do
    status=0
    wait "${pids[$i]}" || status=$?
    report "${targets[$i]}" "$status"
    [ "$status" -eq 0 ] || failed=1
  done
else
  for name in "${targets[@]}"; do
    status=0
    run_target "$name" || status=$?
    report "$name" "$status"
    [ "$status" -eq 0 ] || failed=1
  done
fi
exit $failed
