#!/usr/bin/env bash
# Imports DIR (default: the repository's samples/) into a throwaway MariaDB on 127.0.0.1,
# shows what landed in log_record, and stops the server again, leaving nothing running.
# On a fresh Debian machine it first installs what it needs.
set -euo pipefail
# A relative DIR means one below the caller's working directory.
dir=${1:+$(realpath -m -- "$1")}
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${dir:-$root/samples}

scripts/ensure-packages.sh cmake ninja-build g++ libgtest-dev libgmock-dev libssl-dev mariadb-server mariadb-client python3

db_dir=$root/build/local-db
trap 'scripts/mariadb.sh stop "$db_dir"' EXIT
rm -rf "$db_dir"
scripts/mariadb.sh start "$db_dir"
# shellcheck disable=SC1091
source "$db_dir/env"
export REQLOG_DB_HOST=127.0.0.1

cmake --preset linux >/dev/null
cmake --build build/linux --target reqlog-import

echo "== importing $dir"
status=0
build/linux/reqlog-import "$dir" || status=$?
echo "== exit status $status"

echo "== what landed in $REQLOG_DB_NAME.log_record"
sql() { mariadb --no-defaults --socket="$REQLOG_TEST_DB_SOCKET" -uroot "$REQLOG_DB_NAME" "$@"; }
sql -t -e 'SELECT COUNT(*) AS `rows`, MIN(id), MAX(id), SUM(duration_ms) AS total_ms FROM log_record'
sql -t -e 'SELECT id, request_time, duration_ms, LEFT(uri, 60) AS uri FROM log_record ORDER BY id LIMIT 10'
exit $status
