#!/usr/bin/env bash
# Builds into dist/ the Debian package and a static archive (Linux), and the ZIP of the Windows
# executable. Needs cmake, g++, dpkg-dev and g++-mingw-w64-x86-64-posix.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p dist
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DTOLVARN_TESTS=OFF
cmake --build build-pkg -j
(cd build-pkg && cpack -G DEB -B "$PWD/../dist")

# The archive for any Linux distribution: a static tolvarn and tolvarn-gtags, the manual page, the README and the
# documents in doc/ that it links to, installed by copying them. The same sources give the same bytes: names sorted, times and
# owners fixed, gzip without a name or a time.
cmake -S . -B build-static -DCMAKE_BUILD_TYPE=Release -DTOLVARN_TESTS=OFF -DTOLVARN_STATIC=ON
cmake --build build-static -j --target tolvarn tolvarn-gtags
version=$(sed -n 's/^project(tolvarn VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt).0
name="tolvarn-$version-linux-x86_64"
stage="build-static/$name"
rm -rf "$stage"
mkdir -p "$stage"
install -m 0755 -s build-static/tolvarn "$stage/tolvarn"
install -m 0755 -s build-static/gtags/tolvarn-gtags "$stage/tolvarn-gtags"
install -m 0644 doc/tolvarn.1 README.md "$stage/"
install -D -m 0644 -t "$stage/doc" doc/internals.md doc/development.md
tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -C build-static -cf - "$name" |
  gzip -9n > "dist/$name.tar.gz"

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DTOLVARN_TESTS=OFF
cmake --build build-win -j
(cd build-win && cpack -G ZIP -B "$PWD/../dist")
rm -rf dist/_CPack_Packages
ls -l dist
