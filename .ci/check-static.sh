#!/usr/bin/env bash
# CI: the Linux archive that packaging/build-packages.sh made, unpacked as a user unpacks it:
# its tolvarn has no shared library at all, runs in an empty root holding only itself and the
# sources, and passes the end-to-end suite of the test build named (build/ by default).
# Usage: .ci/check-static.sh [TEST_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
tests="${1:-build}"
archive=$(ls dist/tolvarn-*-linux-x86_64.tar.gz)
unpacked="$(mktemp -d)"
root="$(mktemp -d)"
trap 'rm -rf "$unpacked" "$root"' EXIT
tar -xzf "$archive" -C "$unpacked"
tool=$(ls "$unpacked"/*/tolvarn)
parser=$(ls "$unpacked"/*/tolvarn-gtags)
file -b "$parser" | grep -q 'static' || { echo "tolvarn-gtags is not a static executable" >&2; exit 1; }

echo "== $archive: $(file -b "$tool")"
file -b "$tool" | grep -q 'static' || { echo "not a static executable" >&2; exit 1; }
ldd "$tool" 2>&1 | grep -Eq 'not a dynamic executable|statically linked' ||
  { echo "ldd finds shared libraries: $(ldd "$tool" 2>&1)" >&2; exit 1; }

echo "== in an empty root: the binary and two sources, no /proc, no /dev, no libraries"
cp "$tool" "$root/tolvarn"
printf 'FUNCTION Main\r\nPROC Init\r\n' > "$root/MAIN.PRG"
printf 'function GetCount: Integer;\n' > "$root/UTIL.PAS"
printf 'MAIN.PRG\nUTIL.PAS\n' > "$root/LIST"
if [ "$(id -u)" = 0 ]; then
  (cd "$root" && chroot "$root" /tolvarn @LIST)
else
  unshare --map-root-user --root="$root" /tolvarn @LIST
fi
cat "$root/MAIN.FUN"
grep -q '^GetCount  *Util.pas  *1  F' "$root/MAIN.FUN" || { echo "no report in the empty root" >&2; exit 1; }

echo "== end-to-end tests against the archive's tolvarn"
TOLVARN_E2E_BINARY="$tool" ctest --test-dir "$tests" -L '^e2e$' --output-on-failure
