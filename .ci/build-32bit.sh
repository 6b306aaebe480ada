#!/usr/bin/env bash
# CI: the tool built 32-bit into build-i386/, checked to use the system calls with 64-bit file
# sizes, offsets and inode numbers, and the whole end-to-end suite run against it.
# Usage: .ci/build-32bit.sh [TEST_BUILD_DIR]. The suite is that of the 64-bit test build named
# (build/ by default), which must already be built: the tests stay 64-bit, only the tool is not.
set -euo pipefail
cd "$(dirname "$0")/.."
tests="${1:-build}"

if [ ! -f "$tests/CTestTestfile.cmake" ]; then
  echo "$tests/ holds no test build; build the tests there first (see README.md)" >&2
  exit 1
fi

# A 32-bit program needs the 32-bit C and C++ libraries beside the compiler, not just g++.
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
echo 'int main() {}' >"$probe/probe.cpp"
if ! g++ -m32 "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq g++-multilib </dev/null
fi

echo "== the tool, 32-bit"
cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTOLVARN_TESTS=OFF -DTOLVARN_WERROR=ON
cmake --build build-i386 -j
tool="$PWD/build-i386/tolvarn"

echo "== it reaches files through the calls with 64-bit sizes, offsets and inode numbers"
readelf -h "$tool" | grep -q 'Class: *ELF32$' || { echo "$tool is not a 32-bit executable" >&2; exit 1; }
imported="$(nm -D --undefined-only "$tool" | awk '{ sub(/@.*/, "", $NF); print $NF }')"
# Each of these has a variant ending in 64 that a build with _FILE_OFFSET_BITS=64 calls instead;
# the plain one fails with EOVERFLOW on a file of 2 GiB or more or an inode number beyond 32 bits.
narrow=(open openat creat fopen freopen fstat stat lstat fstatat __fxstat __xstat __lxstat
  __fxstatat readdir scandir lseek pread pwrite truncate ftruncate mmap fcntl getrlimit setrlimit
  prlimit statvfs fstatvfs statfs fstatfs posix_fadvise posix_fallocate fseeko ftello glob ftw
  nftw mkstemp mkostemp tmpfile)
found=()
for name in "${narrow[@]}"; do
  if grep -qx "$name" <<<"$imported"; then found+=("$name"); fi
done
if [ ${#found[@]} -gt 0 ]; then
  echo "the 32-bit tool calls ${found[*]} without 64-bit file offsets" >&2
  exit 1
fi
# The check above passes on a binary that imports nothing; the open of every source must be there.
grep -qx open64 <<<"$imported" || { echo "the 32-bit tool does not call open64" >&2; exit 1; }

echo "== end-to-end tests against the 32-bit build"
TOLVARN_E2E_BINARY="$tool" ctest --test-dir "$tests" -L e2e --output-on-failure
