#!/usr/bin/env bash
# shellcheck disable=SC2154  # expected_* and avg_uri_bytes come from the generator's file
# The whole import against LOAD DATA LOCAL INFILE, on a throwaway MariaDB on 127.0.0.1 with
# the default settings of scripts/mariadb.sh, both sides into the same table of the same server.
#
#   bench/import_bench.sh            RUNS=5 LINES=200000 FILES=10 by default
#   RUNS=9 bench/import_bench.sh     more runs per case; the median is shown
#   PROGRAM=path bench/import_bench.sh   measure another build of the program instead
#
# Measures, with the table emptied before every run:
#   - the program's wall-clock time for one file of LINES request-time lines and for FILES
#     files of LINES/FILES lines, its CPU time and the server's CPU time over the run;
#   - LOAD DATA LOCAL INFILE of the same rows (a TSV of the five columns) through the mariadb
#     client, one statement per file, and the ratio of the two in rows/s;
#   - the program's peak resident memory for the one file against an empty file, as bytes
#     per record held, less the average URI length;
#   - the program alone with no server behind its port (the opening fails, nothing is sent):
#     reading, matching and holding the records, in MB/s of log file; and parse_bench;
#   - insert_phases and record_list_bench: where a batch's time goes, and what holding the
#     records costs (see those programs).
# Every run's rows are checked (count, sum of durations, bytes of URIs). The server is
# stopped and the work directory removed at the end, whatever happens.
set -euo pipefail
export REQLOG_DB_HOST=127.0.0.1

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-5}
lines=${LINES:-200000}
files=${FILES:-10}
build=$root/build/import-bench

work=$(mktemp -d /tmp/reqlog-import-bench.XXXXXX)
cleanup() {
    "$root/scripts/mariadb.sh" stop "$work/db" || true
    rm -rf "$work"
}
trap cleanup EXIT

if [ ! -x /usr/bin/time ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null
fi

echo "== building $build (Release)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREQLOG_TESTS=OFF -DREQLOG_BENCH=ON >/dev/null
cmake --build "$build" --target reqlog-import parse_bench insert_phases record_list_bench >/dev/null
program=${PROGRAM:-$build/reqlog-import}

echo "== writing $lines request-time lines"
python3 "$root/bench/make_request_logs.py" "$work/data" "$lines" "$files"
# shellcheck disable=SC1091
source "$work/data/expected"
data=$work/data

"$root/scripts/mariadb.sh" start "$work/db" >/dev/null
# shellcheck disable=SC1091
source "$work/db/env"
export REQLOG_DB_HOST=127.0.0.1
server_pid=$(cat "$work/db/mysqld.pid")
ticks=$(getconf CLK_TCK)

root_sql() { mariadb --no-defaults --socket="$REQLOG_TEST_DB_SOCKET" -uroot -N "$REQLOG_DB_NAME" "$@"; }

# The server's user and system CPU time so far, in clock ticks.
server_ticks() { awk '{print $14 + $15}' "/proc/$server_pid/stat"; }

check_rows() {
    local got want="$expected_rows $expected_duration_sum $expected_uri_bytes"
    got=$(root_sql -e 'SELECT COUNT(*), SUM(duration_ms), SUM(LENGTH(uri)) FROM log_record' | tr '\t' ' ')
    if [ "$got" != "$want" ]; then
        echo "wrong rows after $1: got '$got', want '$want'" >&2
        exit 1
    fi
}

# One timed run of a command into an empty table; appends "wall client_cpu server_cpu rss_kb"
# to the file $1.
timed() {
    local out=$1 what=$2
    shift 2
    root_sql -e 'TRUNCATE log_record'
    local before after start end user sys rss
    before=$(server_ticks)
    start=$EPOCHREALTIME
    if ! /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" >"$work/stdout" 2>"$work/stderr"; then
        echo "$what failed:" >&2
        cat "$work/stdout" "$work/stderr" >&2
        exit 1
    fi
    end=$EPOCHREALTIME
    after=$(server_ticks)
    if grep -q '数据入库错误\|failed to connect' "$work/stderr"; then
        echo "$what reported an error:" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
    check_rows "$what"
    read -r user sys rss <"$work/time"
    echo "$start $end $user $sys $before $after $ticks $rss" |
        awk '{printf "%.4f %.2f %.2f %d\n", $2 - $1, $3 + $4, ($6 - $5) / $7, $8}' >>"$out"
}

# The statements that load the given TSV files, one per file, as the program's one
# transaction per file.
load_sql() {
    for tsv in "$@"; do
        echo "LOAD DATA LOCAL INFILE '$tsv' INTO TABLE log_record CHARACTER SET utf8mb4" \
            "(request_time, duration_ms, uri, request_params, response_data);"
    done
}
# The client takes the password from its environment, never from the command line.
export MYSQL_PWD=$REQLOG_DB_PASSWORD
load_client=(mariadb --no-defaults --local-infile=1 --protocol=TCP
    "-h$REQLOG_DB_HOST" "-P$REQLOG_DB_PORT" "-u$REQLOG_DB_USER" "$REQLOG_DB_NAME")
load_one=$(load_sql "$data/tsv/all.tsv")
load_ten=$(load_sql "$data"/tsv/[0-9]*.tsv)

cases=(program_one load_one program_ten load_ten)
run_case() {
    case $1 in
    program_one) timed "$work/$1" "the program on one file" "$program" "$data/one" ;;
    load_one) timed "$work/$1" "LOAD DATA of one file" "${load_client[@]}" -e "$load_one" ;;
    program_ten) timed "$work/$1" "the program on $files files" "$program" "$data/ten" ;;
    load_ten) timed "$work/$1" "LOAD DATA of $files files" "${load_client[@]}" -e "$load_ten" ;;
    esac
}

echo "== warming up the server and the page cache"
for c in "${cases[@]}"; do run_case "$c"; rm -f "$work/$c"; done
echo "== $runs runs of each case, interleaved"
for _ in $(seq 1 "$runs"); do
    for c in "${cases[@]}"; do run_case "$c"; done
done

# The median of column $2 of file $1.
median() { sort -g -k"$2,$2" "$1" | awk -v k="$2" '{v[NR] = $k} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

echo "== memory: an empty file"
for _ in 1 2 3; do
    root_sql -e 'TRUNCATE log_record'
    /usr/bin/time -f '%M' -o "$work/time" "$program" "$data/empty" >/dev/null 2>&1
    cat "$work/time" >>"$work/empty_rss"
done

echo "== the program alone, with no server behind its port"
# A port of our own on 127.0.0.1 that nothing listens on: the opening fails at once, and the
# file's records are read and held but never sent.
closed_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
for _ in $(seq 1 "$runs"); do
    start=$EPOCHREALTIME
    REQLOG_DB_PORT=$closed_port "$program" "$data/one" >/dev/null 2>&1
    end=$EPOCHREALTIME
    echo "$start $end" | awk '{printf "%.4f\n", $2 - $1}' >>"$work/alone"
done
log_bytes=$(stat -c %s "$data/one/requestTime-all.log")
parse_bench=$("$build/bench/parse_bench" --benchmark_format=csv 2>/dev/null | awk -F, '/ReadAndMatch/ {printf "%.0f", $6 / 1e6}')

echo
printf '%-30s %9s %10s %10s %10s %8s\n' case "wall s" "rows/s" "client s" "server s" ratio
for pair in "one:1 file of $lines" "ten:$files files of $((lines / files))"; do
    key=${pair%%:*} label=${pair#*:}
    prog=$(median "$work/program_$key" 1)
    load=$(median "$work/load_$key" 1)
    for side in program load; do
        f=$work/${side}_$key
        wall=$(median "$f" 1)
        ratio=$(awk -v p="$prog" -v l="$load" -v s="$side" 'BEGIN {if (s == "program") printf "%.2f", l / p; else print ""}')
        printf '%-30s %9.3f %10.0f %10.2f %10.2f %8s\n' "$side, $label" "$wall" \
            "$(awk -v w="$wall" -v n="$lines" 'BEGIN {print n / w}')" "$(median "$f" 2)" "$(median "$f" 3)" "$ratio"
    done
done
echo "(ratio: the program's rows/s over LOAD DATA's; client and server: CPU seconds, medians)"

full=$(median "$work/program_one" 4)
empty=$(median "$work/empty_rss" 1)
echo
awk -v f="$full" -v e="$empty" -v n="$lines" -v u="$avg_uri_bytes" 'BEGIN {
    per = (f - e) * 1024 / n
    printf "peak RSS: %d KiB for %d records, %d KiB for an empty file\n", f, n, e
    printf "held per record: %.1f bytes = URI %.1f + %.1f bytes\n", per, u, per - u
}'
alone=$(median "$work/alone" 1)
awk -v t="$alone" -v b="$log_bytes" -v n="$lines" -v pb="$parse_bench" 'BEGIN {
    printf "program without a server: %.3f s for %.1f MB of log, %.0f MB/s, %.0f records/s\n", t, b / 1e6, b / 1e6 / t, n / t
    printf "parse_bench (reader and matcher alone): %s MB/s\n", pb
}'

echo
echo "== where a batch's time goes (insert_phases, rolled back)"
"$build/bench/insert_phases" "$data/one/requestTime-all.log"
echo
echo "== holding the records (record_list_bench)"
for way in growing reserved; do
    "$build/bench/record_list_bench" "$way" "$data/one/requestTime-all.log"
    "$build/bench/record_list_bench" "$way" "$data"/ten/requestTime-*.log
done
