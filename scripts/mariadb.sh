#!/usr/bin/env bash
# A throwaway MariaDB server on 127.0.0.1 for tests and local runs.
#   scripts/mariadb.sh start DIR   initialise DIR, start the server on a free loopback port,
#                                  create the database, the user and the table, and write
#                                  DIR/env: the REQLOG_* settings to source
#   scripts/mariadb.sh stop DIR    stop that server
# Nothing here ever talks to a host other than 127.0.0.1.
set -euo pipefail

cmd=${1:?usage: mariadb.sh start|stop DIR}
dir=${2:?usage: mariadb.sh start|stop DIR}

start() {
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    local port password user=zekfat database=zek_fat
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    mariadb-install-db --no-defaults --datadir="$dir/data" --user="$(id -un)" \
        --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1
    port=$(/usr/bin/python3 "$(dirname "$0")/launch-mariadbd.py" "$dir")
    mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot <<SQL
CREATE DATABASE $database CHARACTER SET utf8mb4;
CREATE USER '$user'@'127.0.0.1' IDENTIFIED VIA mysql_native_password USING PASSWORD('$password');
-- Tests may make databases of their own beside it (zek_fat_<name>), each with its own log_record.
GRANT ALL PRIVILEGES ON \`${database//_/\\_}%\`.* TO '$user'@'127.0.0.1';
SQL
    { cat "$(dirname "$0")/log_record.sql"; echo ';'; } |
        mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot "$database"
    cat >"$dir/env" <<ENV
export REQLOG_DB_HOST=127.0.0.1
export REQLOG_DB_PORT=$port
export REQLOG_DB_USER=$user
export REQLOG_DB_PASSWORD=$password
export REQLOG_DB_NAME=$database
export REQLOG_TEST_DB=1
export REQLOG_TEST_DB_SOCKET=$dir/mysqld.sock
ENV
    echo "MariaDB on 127.0.0.1:$port (settings in $dir/env)"
}

stop() {
    [ -f "$dir/mysqld.pid" ] || return 0
    local pid
    pid=$(cat "$dir/mysqld.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
}

case "$cmd" in
    start) start ;;
    stop) stop ;;
    *) echo "usage: mariadb.sh start|stop DIR" >&2; exit 2 ;;
esac
