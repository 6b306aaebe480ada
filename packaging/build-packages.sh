#!/usr/bin/env bash
# Builds the Debian package (Linux) and the ZIP of the Windows executable into dist/.
# Needs cmake, g++, dpkg-dev and g++-mingw-w64-x86-64-posix.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p dist
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DTOLVARN_TESTS=OFF
cmake --build build-pkg -j
(cd build-pkg && cpack -G DEB -B "$PWD/../dist")
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DTOLVARN_TESTS=OFF
cmake --build build-win -j
(cd build-win && cpack -G ZIP -B "$PWD/../dist")
rm -rf dist/_CPack_Packages
ls -l dist
