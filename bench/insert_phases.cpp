// Where the time of a batch goes: the importer's INSERT of 1000 rows on one connection of the
// MySQL client, timed per phase (building the text and values, prepare, execute with its
// rows, close) for every batch of a log file's records, in wall-clock and client CPU time.
// The remainder of the wall-clock time is the server's work and the loopback between.
//
//   insert_phases LOGFILE
//
// Runs three ways, each inside one transaction that is rolled back afterwards, so that the
// table is left as it was found:
//   imported         as the importer sends it: prepared anew per batch, RETURNING `id`;
//   no-returning     the same without the returning clause, an OK packet in its place;
//   prepared-once    the first statement executed for every full batch (a statement cache,
//                    which the importer does not have), to show what the prepares cost.
// Takes the connection settings from REQLOG_DB_HOST, _PORT, _USER, _PASSWORD and _NAME, and
// refuses to run without REQLOG_DB_HOST, so that it never reaches the built-in default host.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "importer/duration.h"
#include "importer/line_reader.h"
#include "importer/log_record_list.h"
#include "importer/request_line.h"
#include "importer/settings.h"
#include "mysql/connection.h"
#include "orm/insert_sql.h"
#include "orm/schema.h"
#include "platform/file.h"

namespace {

using namespace reqlog;

constexpr std::size_t batchSize = 1000;

// Wall-clock and client CPU seconds of one phase, summed over the batches.
struct Phase {
    const char* name;
    double wall = 0;
    double cpu = 0;
};

class Stopwatch {
public:
    Stopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(std::clock()) {}
    void stopInto(Phase& phase) {
        auto wall = std::chrono::steady_clock::now();
        std::clock_t cpu = std::clock();
        phase.wall += std::chrono::duration<double>(wall - wall_).count();
        phase.cpu += static_cast<double>(cpu - cpu_) / CLOCKS_PER_SEC;
        wall_ = wall;
        cpu_ = cpu;
    }

private:
    std::chrono::steady_clock::time_point wall_;
    std::clock_t cpu_;
};

[[noreturn]] void fail(const std::string& what, const Error& error) {
    std::fprintf(stderr, "insert_phases: %s: %s\n", what.c_str(), error.text.c_str());
    std::exit(1);
}

LogRecordList readRecords(const char* path) {
    auto file = platform::openForReading(path);
    if (file.error) fail("open", file.error);
    LineReader reader(file.value);
    LogRecordList records;
    for (;;) {
        auto line = reader.next();
        if (line.error) fail("read", line.error);
        if (!line.value) break;
        auto match = matchRequestLine(*line.value);
        if (!match) continue;
        auto duration = parseDuration(match->duration);
        if (!duration.error) records.add(match->date, match->time, duration.value, match->uri);
    }
    return records;
}

orm::Schema logRecordSchema() {
    const orm::FieldInfo fields[] = {
        {"ID", orm::FieldKind::int64},        {"RequestTime", orm::FieldKind::text},
        {"DurationMs", orm::FieldKind::int64}, {"URI", orm::FieldKind::text},
        {"RequestParams", orm::FieldKind::text}, {"ResponseData", orm::FieldKind::text},
    };
    return orm::makeSchema("log_record", fields);
}

void appendValues(const LogRecord& record, std::vector<mysql::Value>& out) {
    out.push_back(mysql::textValue(record.RequestTime));
    out.push_back(mysql::intValue(record.DurationMs));
    out.push_back(mysql::textValue(record.URI));
    out.push_back(mysql::textValue(record.RequestParams));
    out.push_back(mysql::textValue(record.ResponseData));
}

enum class Mode { imported, noReturning, preparedOnce };

struct Run {
    Phase build{"build text+values"};
    Phase prepare{"prepare"};
    Phase execute{"execute+rows"};
    Phase close{"close"};
    double total = 0;
    std::size_t batches = 0;
};

// Executes one batch on a prepared statement, reading the returned ids when there are any.
void executeBatch(mysql::Connection& connection, const mysql::Statement& statement,
                  const std::vector<mysql::Value>& values, bool returning) {
    if (!returning) {
        auto executed = connection.execute(statement, values);
        if (executed.error) fail("execute", executed.error);
        return;
    }
    mysql::Rows rows;
    if (Error error = connection.query(statement, values, rows)) fail("query", error);
    std::size_t count = 0;
    while (rows.next()) ++count;
    if (rows.error()) fail("rows", rows.error());
    if (count * 5 != values.size()) fail("rows", makeError("one id per row expected"));
}

Run runBatches(mysql::Connection& connection, LogRecordList& list, Mode mode) {
    const orm::Schema schema = logRecordSchema();
    const bool returning = mode != Mode::noReturning;
    std::span<const LogRecord> records = list.records();
    std::string sql;
    std::vector<mysql::Value> values;
    std::optional<mysql::Statement> cached;
    Run run;
    if (Error error = connection.begin()) fail("begin", error);
    auto start = std::chrono::steady_clock::now();
    for (std::size_t begin = 0; begin < records.size(); begin += batchSize) {
        std::size_t end = std::min(begin + batchSize, records.size());
        Stopwatch watch;
        orm::buildInsert(sql, schema, end - begin, returning);
        values.clear();
        for (std::size_t i = begin; i < end; ++i) appendValues(records[i], values);
        watch.stopInto(run.build);

        bool reuse = mode == Mode::preparedOnce && end - begin == batchSize;
        mysql::Statement statement;
        if (reuse && cached) {
            statement = *cached;
        } else {
            auto prepared = connection.prepare(sql);
            if (prepared.error) fail("prepare", prepared.error);
            statement = prepared.value;
            if (reuse) cached = statement;
        }
        watch.stopInto(run.prepare);

        // The rows of a returning execution close its statement when they end; a cached
        // statement must survive them, so it runs as a plain execution, its ids unread.
        executeBatch(connection, statement, values, returning && !reuse);
        watch.stopInto(run.execute);
        if (!returning || reuse) {
            if (!reuse) (void)connection.closeStatement(statement);
            watch.stopInto(run.close);
        }
        ++run.batches;
    }
    run.total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (cached) (void)connection.closeStatement(*cached);
    if (Error error = connection.rollback()) fail("rollback", error);
    return run;
}

void print(const char* name, const Run& run, std::size_t rows) {
    std::printf("%-14s %7.3f s %8.0f rows/s |", name, run.total, static_cast<double>(rows) / run.total);
    double cpu = 0;
    for (const Phase* phase : {&run.build, &run.prepare, &run.execute, &run.close}) {
        std::printf(" %s %.2f/%.2f ms", phase->name, 1e3 * phase->wall / run.batches, 1e3 * phase->cpu / run.batches);
        cpu += phase->cpu;
    }
    std::printf(" | client CPU %.3f s\n", cpu);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: insert_phases LOGFILE\n");
        return 2;
    }
    if (!std::getenv("REQLOG_DB_HOST")) {
        std::fprintf(stderr, "insert_phases: set REQLOG_DB_HOST (127.0.0.1) and the other REQLOG_DB_* settings\n");
        return 2;
    }
    auto settings = readSettings();
    if (settings.error) fail("settings", settings.error);
    LogRecordList records = readRecords(argv[1]);
    auto opened = mysql::Connection::open(settings.value);
    if (opened.error) fail("connect", opened.error);
    mysql::Connection& connection = *opened.value;

    std::printf("%zu records in batches of %zu; per batch: wall/client CPU\n", records.size(), batchSize);
    const std::pair<const char*, Mode> modes[] = {
        {"imported", Mode::imported}, {"no-returning", Mode::noReturning}, {"prepared-once", Mode::preparedOnce}};
    for (const auto& [name, mode] : modes) print(name, runBatches(connection, records, mode), records.size());
    connection.close();
    return 0;
}
