/*
 * Adds 3000 records with URIs of uneven sizes to a LogRecordList, moves the list, and then checks
 * every record's fields. Each text must therefore stay where it was across the list's growth and
 * the move.
 */
#include "importer/log_record_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace reqlog {
namespace {

// Sizes that fill chunks unevenly and pass the size of a block of its own.
std::string uriOf(int i) {
    // Index i gets sizes[i % 8] copies of one letter followed by i; e.g. i = 3 gives 300 'd's and
    // then "3".
    static const std::size_t sizes[] = {0, 1, 17, 300, 4075, 4077, 9000, 65535};
    return std::string(sizes[i % 8], static_cast<char>('a' + i % 26)) + std::to_string(i);
}

TEST(LogRecordListTest, TextsStayValidAsTheListGrowsAndMoves) {
    static_assert(sizeof(LogRecord) == 80, "a file's records are all held in memory");
    LogRecordList list;
    constexpr int count = 3000;
    for (int i = 0; i < count; ++i) {
        std::string uri = i % 50 == 0 ? std::string() : uriOf(i);
        list.add("2024-01-02", "03:04:05", i, uri);
    }
    LogRecordList moved = std::move(list);
    ASSERT_EQ(moved.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const LogRecord& record = moved.records()[i];
        std::string uri = i % 50 == 0 ? std::string() : uriOf(i);
        ASSERT_EQ(record.URI, uri) << i;
        EXPECT_EQ(record.ID, 0);
        EXPECT_EQ(record.RequestTime, "2024-01-02 03:04:05");
        EXPECT_EQ(record.DurationMs, i);
        EXPECT_TRUE(record.RequestParams.empty());
        EXPECT_TRUE(record.ResponseData.empty());
        if (!uri.empty()) {
            // The date, a blank and the time make the 19 bytes of RequestTime, and a non-empty URI
            // is stored right after them.
            EXPECT_EQ(record.RequestTime.data() + 19, record.URI.data());
        }
    }
}

}  // namespace
}  // namespace reqlog
