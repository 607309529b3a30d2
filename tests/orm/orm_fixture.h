#pragma once

// What the mapping layer's tests share: a record type mapped like the log record, lists of
// such records, the mapping layer's lines caught on their way, and the scripted server's
// names that the tests against it use. A test file takes them all with `using namespace test;`.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orm/db.h"
#include "orm/logger.h"
#include "orm/model.h"
#include "pool/command_log.h"
#include "support/line_catcher.h"
#include "support/peer.h"

namespace reqlog::orm::test {

using reqlog::test::commandNames;
using reqlog::test::Exchange;
using Names = std::vector<std::string>;  // command names, as commandNames gives them

struct Record {
    std::int64_t ID = 0;
    std::string_view RequestTime;
    std::int64_t DurationMs = 0;
    std::string_view URI;
    std::string_view RequestParams;
    std::string_view ResponseData;

    std::string_view TableName() const { return "log_record"; }
};

inline const Model<Record>& recordModel() {
    static const Model<Record> model{field("ID", &Record::ID),
                                     field("RequestTime", &Record::RequestTime),
                                     field("DurationMs", &Record::DurationMs),
                                     field("URI", &Record::URI),
                                     field("RequestParams", &Record::RequestParams),
                                     field("ResponseData", &Record::ResponseData)};
    return model;
}

// `count` records whose URIs are "/r/<i>", their texts held by the list.
class Records {
public:
    explicit Records(int count) : uris_(static_cast<std::size_t>(count)) {
        for (int i = 0; i < count; ++i) {
            uris_[i] = "/r/" + std::to_string(i);
            records_.push_back({0, "2024-01-02 03:04:05", i, uris_[i], {}, {}});
        }
    }
    std::span<Record> span() { return records_; }
    std::vector<std::int64_t> ids() const {
        std::vector<std::int64_t> out;
        for (const Record& r : records_) out.push_back(r.ID);
        return out;
    }

private:
    std::vector<std::string> uris_;
    std::vector<Record> records_;
};

// The mapping layer's lines while it lives, in place of standard output.
class CaughtLines : public reqlog::test::LineCatcher<&setLineSink> {
public:
    // All but the slow-statement lines, which a slow build may add to any large batch.
    std::vector<std::string> errorLines() const {
        std::vector<std::string> kept = lines();
        std::erase_if(kept, [](const std::string& line) { return line.find("SLOW SQL >= ") != std::string::npos; });
        return kept;
    }
};

// While an instance lives, statements are timed by a clock that stands still until a test
// moves it: a statement is as slow as the test says, however busy the machine is.
class StillStatementClock {
public:
    StillStatementClock() { setStatementClock(&now); }
    ~StillStatementClock() { setStatementClock(nullptr); }
    StillStatementClock(const StillStatementClock&) = delete;
    StillStatementClock& operator=(const StillStatementClock&) = delete;

    // Moves the clock on; a scripted server's handler calls it where a real server would take time.
    static void advance(std::chrono::milliseconds span) { nanos() += span.count() * 1'000'000; }

private:
    static std::atomic<std::int64_t>& nanos() {
        static std::atomic<std::int64_t> value{0};
        return value;
    }
    static std::int64_t now() { return nanos(); }
};

// The line's text after its prefix and 20-byte time stamp.
inline std::string afterStamp(const std::string& line) { return line.size() >= 22 ? line.substr(22) : line; }

// "path:line" of the line that calls it.
inline std::string here(std::source_location where = std::source_location::current()) {
    return sourceLocation(where);
}

}  // namespace reqlog::orm::test
