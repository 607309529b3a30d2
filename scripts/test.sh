#!/usr/bin/env bash
# Builds every preset and runs every test suite: Linux, Linux with sanitizers, and the
# Windows build under Wine, against a throwaway MariaDB on 127.0.0.1 started for this run.
# On a fresh Debian machine it first installs what it needs. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/ensure-packages.sh cmake ninja-build g++ libgtest-dev libgmock-dev googletest libssl-dev pkg-config g++-mingw-w64-x86-64-posix wine wine64 mariadb-server mariadb-client python3 bsdutils

# Nothing in a run may reach a server but the one started here.
export REQLOG_DB_HOST=127.0.0.1

db_dir=$root/build/test-db
export WINEPREFIX=$root/build/windows/wineprefix WINEDEBUG=-all
cleanup() {
    scripts/mariadb.sh stop "$db_dir" || true
    wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

rm -rf "$db_dir"
scripts/mariadb.sh start "$db_dir"
# shellcheck disable=SC1091
source "$db_dir/env"

echo "== configure and build"
cmake --preset windows -DREQLOG_TESTS=ON >/dev/null
cmake --build build/windows
cmake --preset linux -DREQLOG_TESTS=ON -DREQLOG_WINDOWS_PROGRAM="$root/build/windows/reqlog-import.exe" >/dev/null
cmake --build build/linux
cmake --preset linux-asan -DREQLOG_TESTS=ON >/dev/null
cmake --build build/linux-asan

# One persistent Wine server for the whole run: each start of a test program then takes a
# tenth of a second instead of seconds. Wine's own services start under it here, with no
# output of ours to hold: started by the first test program instead, they would keep that
# program's output pipes open for as long as the server lives, and the test would wait for them.
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1 </dev/null || true

jobs=$(nproc)
status=0
echo "== Linux"
ctest --preset linux -j "$jobs" || status=1
echo "== Linux with AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --preset linux-asan -j "$jobs" || status=1
echo "== Windows under Wine"
# Under heavy parallel load a Wine process has been seen to die at start, before the test
# program printed anything; such a test gets one more try. Our own failures are not masked:
# the same code runs every test on Linux above without retries.
ctest --preset windows -j "$jobs" --repeat until-pass:2 || status=1
exit $status
