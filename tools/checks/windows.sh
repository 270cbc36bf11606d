#!/usr/bin/env bash
# The Windows DLL: cross-built with mingw-w64, the test suite run under Wine
# (headless, in a Wine prefix of its own inside the build folder), the
# golden bits compared with those written on Linux, the DLL's imports held to
# the system's own DLLs, and the release archive built, unpacked and used as
# a MinGW host would use it.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/windows
export WINEDEBUG=-all WINEPREFIX="$PWD/$build/wine-prefix" WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
# Only this prefix's server, started by this check, is stopped at the end.
trap 'wineserver -k 2>/dev/null || true' EXIT

cmake --preset windows >/dev/null
cmake --build --preset windows -j 4

# One server for all tests, and the prefix made (if new) and its services
# started before them: a server or service that a test's program started
# would hold its output pipe open, and ctest would wait for it.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wineboot --init </dev/null >/dev/null 2>&1
ctest --preset windows -j 4

# Every line of the golden file, the cases ctest leaves disabled too: their
# differences are printed, not failed on.
echo "== golden bits, every case"
wine "$build/bin/twostar_golden_bits.exe" tests/data/golden_bits.txt | tr -d '\r' || true

# A host must need no DLL beyond those every Windows has.
objdump=x86_64-w64-mingw32-objdump
imports=$($objdump -p "$build/bin/libtwostar.dll" | sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' ')
echo "libtwostar.dll imports: $imports"
if [ "$imports" != "KERNEL32.dll msvcrt.dll " ]; then
  echo "libtwostar.dll imports more than KERNEL32.dll and msvcrt.dll" >&2
  exit 1
fi

# The release archive, unpacked, builds and runs the C example.
rm -f "$build"/twostar-*.zip
cmake --build --preset windows --target package >/dev/null
archive=$(ls "$build"/twostar-*.zip)
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"; wineserver -k 2>/dev/null || true' EXIT
cmake -E chdir "$unpacked" cmake -E tar xf "$PWD/$archive"
root=$(ls -d "$unpacked"/twostar-*)
for file in bin/libtwostar.dll lib/libtwostar.dll.a lib/libtwostar.def include/twostar.h examples/c_host.c; do
  [ -f "$root/$file" ] || { echo "$archive lacks $file" >&2; exit 1; }
done
x86_64-w64-mingw32-gcc -std=c99 -I "$root/include" "$root"/examples/*.c -L "$root/lib" -ltwostar \
  -o "$root/bin/host.exe"
wine "$root/bin/host.exe" | tr -d '\r' | grep -E "^primary .* 0\.[0-9]+ km from the emitter"
echo "$(basename "$archive"): $(cmake -E tar tf "$archive" | wc -l) entries, the example built from it locates the emitter"
