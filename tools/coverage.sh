#!/usr/bin/env bash
# Line and branch coverage of runtime/, textutil/ and scanner/ by the whole test suite: builds the
# tool and its tests with g++ --coverage (-O0 -g; counters updated atomically, since the tool
# reads sources on several threads), runs every ctest test and prints gcovr's
# per-file table and totals. Usage: tools/coverage.sh [BUILD_DIR] (default: build-cov).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$repo/build-cov}")
command -v gcovr >/dev/null || { echo "coverage.sh needs gcovr (apt-get install gcovr)" >&2; exit 2; }

echo "== building with --coverage in $build"
CXX=${COVERAGE_CXX:-g++} cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="--coverage -fprofile-update=atomic -O0 -g -DTOLVARN_COVERAGE=1" \
  -DCMAKE_EXE_LINKER_FLAGS="--coverage" \
  -DTOLVARN_TESTS=ON -DTOLVARN_BENCH=OFF -DTOLVARN_SANITIZE=OFF -DTOLVARN_FUZZ=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

# Counters of an earlier run would add to this one's.
find "$build" -name '*.gcda' -delete

echo "== running the tests"
# A run under a file-size limit cannot write its counters either; libgcov's complaint goes to a
# file of its own, since the tests hold the tool to an empty standard error.
export GCOV_ERROR_FILE="$build/gcov-errors.log"
rm -f "$GCOV_ERROR_FILE"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# Only the tool's own code counts: not the tests, not the test host, not CMake's probe programs.
# Branches that the compiler adds for exceptions say nothing about the tool's own decisions.
# The counters are looked for in the build alone: the repository may hold other builds, and the
# Windows build's Wine prefix links its drive Z: to the root of the file system.
filters=(--root "$repo" --object-directory "$build" --exclude-directories "$build/CMakeFiles"
         --filter "$repo/runtime/" --filter "$repo/textutil/" --filter "$repo/scanner/"
         --exclude "$repo/.*_test\.cpp" --exclude "$repo/runtime/testing/"
         --exclude-unreachable-branches --exclude-throw-branches)
# win32_host.cpp is not built on this host and so does not appear.
echo "== line coverage"
gcovr "$build" "${filters[@]}" --txt
echo "== branch coverage (Missing: the lines with a branch that no test takes)"
gcovr "$build" "${filters[@]}" --txt --branches --print-summary
