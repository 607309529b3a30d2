// Whole runs of the program against the live server: what reaches the table, and the
// console lines of refused, slow and failed work. Each test has a database of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "e2e/db_scratch.h"
#include "e2e/runner.h"
#include "e2e/text.h"
#include "platform/socket.h"
#include "support/temp_dir.h"

namespace reqlog::e2e {
namespace {

using Lines = std::vector<std::string>;

// `count` request lines whose URIs are "/<tag>/<i>", with `marked` (if any) carrying
// `marker` at the end of its URI.
std::string requestLines(const std::string& tag, int count, int marked = -1, const std::string& marker = "") {
    std::string lines;
    for (int i = 0; i < count; ++i) {
        lines += "[2024-05-20 10:" + std::to_string(10 + i % 50) + ":00] 请求耗时：" + std::to_string(i) +
                 " ms, uri=/" + tag + "/" + std::to_string(i) + (i == marked ? marker : "") + "\n";
    }
    return lines;
}

std::string uris(const std::string& tag, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "/" + tag + "/" + std::to_string(i) + "\n";
    return text;
}

// The messages on standard error, without their 20-byte time stamps, in sorted order:
// the order of the files in a directory listing is the system's.
Lines sortedMessages(const std::string& err) {
    Lines lines;
    for (std::string& line : linesOf(err)) lines.push_back(line.size() >= 20 ? line.substr(20) : line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

Lines sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The mapping layer's lines on standard output, each without its leading CR LF, less the
// slow-statement lines that a loaded machine may add to any large batch.
Lines mappingErrorLines(const std::string& out) {
    Lines lines;
    for (std::size_t at = out.find("\r\n"); at != std::string::npos;) {
        std::size_t next = out.find("\r\n", at + 2);
        std::string line = out.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        if (line.find("SLOW SQL >= ") == std::string::npos) lines.push_back(std::move(line));
        at = next;
    }
    return lines;
}

std::string countLine(int count) { return "新增入库： " + std::to_string(count); }

class DbImportTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("REQLOG_TEST_DB") == nullptr) GTEST_SKIP() << "needs the live MariaDB (REQLOG_TEST_DB)";
    }

    Outcome import(const ScratchDatabase& database, const std::vector<std::pair<std::string, std::string>>& env = {}) {
        e2e::Run run{.args = {programPath(dir_.root())}};
        run.environment = env;
        run.environment.emplace_back("REQLOG_DB_NAME", database.name());
        return runProgram(run);
    }

    test::TempDir dir_;
};

const char* refuseTrigger =
    "CREATE TRIGGER refuse_marked BEFORE INSERT ON log_record FOR EACH ROW "
    "IF NEW.uri LIKE '%!refuse' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by the test'; END IF";

const char* refusedText = "Error 1644 (45000): refused by the test";

TEST_F(DbImportTest, EveryRecordIsStoredInFileOrder) {
    ScratchDatabase database("import");
    const std::vector<std::pair<std::string, int>> files = {
        {"zero", 0}, {"one", 1}, {"thousand", 1000}, {"overflow", 1001}, {"many", 2500}};
    for (const auto& [tag, count] : files) dir_.write("requestTime-" + tag + ".log", requestLines(tag, count));

    Outcome outcome = import(database);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(mappingErrorLines(outcome.out), Lines{}) << "a successful run writes no error line";
    EXPECT_EQ(sortedMessages(outcome.err),
              sorted({countLine(0), countLine(1), countLine(1000), countLine(1001), countLine(2500)}));
    for (const auto& [tag, count] : files) {
        EXPECT_EQ(database.query("SELECT uri FROM log_record WHERE uri LIKE '/" + tag + "/%' ORDER BY id"),
                  uris(tag, count))
            << tag;
    }
    EXPECT_EQ(database.query("SELECT request_time, duration_ms, request_params, response_data FROM log_record "
                             "WHERE uri = '/many/2499'"),
              "2024-05-20 10:59:00\t2499\t\t\n");
}

const std::string insertHead =
    "INSERT INTO `log_record` (`request_time`,`duration_ms`,`uri`,`request_params`,`response_data`) VALUES ";

std::string regexEscaped(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// Whether `line` is the error line of a refused batch with the values of its first and last
// records. The server streams the ids of the rows it inserted before the refused one, so the
// rows shown are those read.
bool isRefusedBatchLine(const std::string& line, int rows, const std::string& first, const std::string& last) {
    const std::regex head("[0-9/]{10} [0-9:]{8} \x1b\\[31;1m[^\n]*/src/importer/create_in_batches\\.cpp:[0-9]+ "
                          "\x1b\\[35;1m" + regexEscaped(refusedText) +
                          "\n\x1b\\[0m\x1b\\[33m\\[[0-9]+\\.[0-9]{3}ms\\] \x1b\\[34;1m\\[rows:" +
                          std::to_string(rows) + "\\]\x1b\\[0m ");
    std::smatch match;
    std::string start = line.substr(0, 300);
    if (!std::regex_search(start, match, head) || match.position(0) != 0) return false;
    return line.substr(match.length(0)).starts_with(insertHead + first) &&
           line.ends_with(last + " RETURNING `id`\n");
}

TEST_F(DbImportTest, RefusedBatchLeavesNothingOfItsFileAndTheNextFileImports) {
    ScratchDatabase database("refuse");
    database.run(refuseTrigger);
    dir_.write("requestTime-small.log", requestLines("small", 3, 2, "!refuse"));
    dir_.write("requestTime-large.log", requestLines("large", 2500, 1500, "!refuse"));
    dir_.write("requestTime-good.log", requestLines("good", 5));

    Outcome outcome = import(database);
    EXPECT_EQ(outcome.status, 0);
    std::string failure = std::string("数据入库错误: ") + refusedText;
    EXPECT_EQ(sortedMessages(outcome.err), sorted({countLine(3), countLine(2500), countLine(5), failure, failure}));
    EXPECT_EQ(database.query("SELECT uri FROM log_record ORDER BY id"), uris("good", 5));

    // One error line per refused batch: the small file's, and the large file's second,
    // whose values begin with record 1000; none for the batch that succeeded.
    Lines lines = mappingErrorLines(outcome.out);
    ASSERT_EQ(lines.size(), 2u) << outcome.out.substr(0, 1000);
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return a.find("/small/") != std::string::npos && b.find("/small/") == std::string::npos;
    });
    EXPECT_TRUE(isRefusedBatchLine(lines[0], 2, "('2024-05-20 10:10:00',0,'/small/0','',''),",
                                   ",('2024-05-20 10:12:00',2,'/small/2!refuse','','')"))
        << lines[0];
    EXPECT_TRUE(isRefusedBatchLine(lines[1], 500, "('2024-05-20 10:10:00',1000,'/large/1000','',''),",
                                   ",('2024-05-20 10:59:00',1999,'/large/1999','','')"))
        << lines[1].substr(0, 400);
}

TEST_F(DbImportTest, SlowBatchWritesTheSlowStatementLine) {
    ScratchDatabase database("slow");
    database.run("CREATE TRIGGER slow_marked BEFORE INSERT ON log_record FOR EACH ROW "
                 "IF NEW.uri LIKE '%!slow' THEN DO SLEEP(0.3); END IF");
    dir_.write("requestTime-slow.log", requestLines("slow", 1, 0, "!slow"));

    Outcome outcome = import(database);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(sortedMessages(outcome.err), Lines{countLine(1)});
    const std::regex line(
        "\r\n[0-9/]{10} [0-9:]{8} \x1b\\[32m[^\n]*create_in_batches\\.cpp:[0-9]+ \x1b\\[33mSLOW SQL >= 200ms\n"
        "\x1b\\[0m\x1b\\[31;1m\\[[0-9]+\\.[0-9]{3}ms\\] \x1b\\[33m\\[rows:1\\]\x1b\\[35m INSERT INTO `log_record` "
        "\\(`request_time`,`duration_ms`,`uri`,`request_params`,`response_data`\\) VALUES "
        "\\('2024-05-20 10:10:00',0,'/slow/0!slow','',''\\) RETURNING `id`\x1b\\[0m\n");
    EXPECT_TRUE(std::regex_match(outcome.out, line)) << outcome.out;
    EXPECT_EQ(database.query("SELECT uri FROM log_record"), "/slow/0!slow\n");
}

// The dial error for a refused connection, with the system's own text (Wine's under Wine).
std::string refusedDialText(std::uint16_t port) {
    std::string address = "dial tcp 127.0.0.1:" + std::to_string(port) + ": ";
    return address + (underWine() ? "connectex: Connection refused." : "connect: Connection refused");
}

struct StartupFailure {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string errorText;
};

TEST_F(DbImportTest, FailedStartupStoresNothingAndLargeFilesFailClosed) {
    ScratchDatabase database("startup");
    dir_.write("requestTime-fits.log", requestLines("fits", 1000));
    dir_.write("requestTime-over.log", requestLines("over", 1001));
    auto held = platform::reserveLoopbackPort();  // a port on which nothing listens
    ASSERT_FALSE(held.error) << held.error.text;
    const std::uint16_t port = held.value.port();
    const StartupFailure failures[] = {
        {"closed_port", {{"REQLOG_DB_PORT", std::to_string(port)}}, refusedDialText(port)},
        {"wrong_password",
         {{"REQLOG_DB_PASSWORD", "not-the-password"}},
         "Error 1045 (28000): Access denied for user 'zekfat'@'127.0.0.1' (using password: YES)"},
        {"port_not_a_number",
         {{"REQLOG_DB_PORT", "33o6"}},
         "REQLOG_DB_PORT: \"33o6\" is not a port number from 1 to 65535"},
        {"port_zero", {{"REQLOG_DB_PORT", "0"}}, "REQLOG_DB_PORT: \"0\" is not a port number from 1 to 65535"},
        {"port_beyond_16_bits",
         {{"REQLOG_DB_PORT", "65536"}},
         "REQLOG_DB_PORT: \"65536\" is not a port number from 1 to 65535"},
    };
    const char* livePassword = std::getenv("REQLOG_DB_PASSWORD");
    for (const StartupFailure& failure : failures) {
        SCOPED_TRACE(failure.name);
        Outcome outcome = import(database, failure.environment);
        EXPECT_EQ(outcome.status, 0);
        const std::regex line("\r\n[0-9/]{10} [0-9:]{8} \x1b\\[35m[^\n]*/src/importer/db\\.cpp:[0-9]+\n"
                              "\x1b\\[0m\x1b\\[31m\\[error\\] \x1b\\[0mfailed to initialize database, got error ");
        std::smatch match;
        EXPECT_TRUE(std::regex_search(outcome.out, match, line) && match.position(0) == 0) << outcome.out;
        EXPECT_TRUE(outcome.out.ends_with("got error " + failure.errorText + "\n")) << outcome.out;

        // The start-up's line comes first; the files' lines follow in the listing's order.
        Lines err = linesOf(outcome.err);
        ASSERT_EQ(err.size(), 4u) << outcome.err;
        EXPECT_EQ(err[0].substr(20), "failed to connect database： " + failure.errorText);
        Lines files;
        for (std::size_t i = 1; i < err.size(); ++i) files.push_back(err[i].substr(20));
        EXPECT_EQ(sorted(files), sorted({countLine(1000), countLine(1001), "数据入库错误: sql: database is closed"}));
        for (const char* password : {"not-the-password", livePassword}) {
            if (password == nullptr || *password == '\0') continue;
            EXPECT_EQ(outcome.out.find(password), std::string::npos) << "a password on standard output";
            EXPECT_EQ(outcome.err.find(password), std::string::npos) << "a password on standard error";
        }
    }
    EXPECT_EQ(database.query("SELECT COUNT(*) FROM log_record"), "0\n");
}

}  // namespace
}  // namespace reqlog::e2e
