/*
 * Checks the command payloads the client writes: one-byte commands, text commands, statement
 * close, long-data prefixes and the binary execute payload. Each writer returns the payload's
 * length, and payloadOf takes that many bytes after the packet header. In an execute payload a
 * text value is written inline or left out depending on a threshold that longValueThreshold
 * derives from the batch's parameter count, so the same URI can be inline in one batch and absent
 * from another.
 */
#include "mysql/protocol/commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "mysql/protocol/packet.h"
#include "support/packets.h"

namespace reqlog::mysql::protocol {
namespace {

using test::hex;

// Writers leave headerSize bytes at the buffer's start for the packet header, so the payload
// begins there.
std::string payloadOf(const std::vector<char>& buffer, std::size_t length) {
    return std::string(buffer.data() + headerSize, length);
}

TEST(CommandsTest, SimpleCommands) {
    std::vector<char> buffer(64);
    EXPECT_EQ(payloadOf(buffer, writeTextCommand(buffer, comQuery, "COMMIT")), "\x03" "COMMIT");
    EXPECT_EQ(payloadOf(buffer, writeTextCommand(buffer, comStmtPrepare, "SELECT ?")), "\x16" "SELECT ?");
    EXPECT_EQ(hex(payloadOf(buffer, writeBareCommand(buffer, comPing))), "0e");
    EXPECT_EQ(hex(payloadOf(buffer, writeBareCommand(buffer, comQuit))), "01");
    // Numbers are little-endian: 0x01020304 becomes 04 03 02 01. In the long-data prefix, 7 takes
    // four bytes and 5002 (0x138a) two, as 8a 13.
    EXPECT_EQ(hex(payloadOf(buffer, writeStmtClose(buffer, 0x01020304))), "19 04 03 02 01");
    EXPECT_EQ(hex(payloadOf(buffer, writeLongDataPrefix(buffer, 7, 5002))), "18 07 00 00 00 8a 13");
}

TEST(CommandsTest, LongValueThreshold) {
    struct Case {
        const char* name;
        std::uint16_t params;
        std::size_t threshold;
    };
    // The threshold falls as parameters rise: 4194304 with none, 699050 for one five-value record,
    // 839 for 999 records and 838 for 1000. The last case shows it stops at 64 even for 65535
    // parameters.
    const Case cases[] = {
        {"1000 rows", 5000, 838}, {"999 rows", 4995, 839}, {"one row", 5, 699050},
        {"no parameters", 0, 4194304}, {"at least 64", 65535, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(longValueThreshold(c.params), c.threshold);
    }
}

// The values of one log record: request time, duration, URI, two empty texts.
void addRecord(std::vector<Value>& values, std::string_view uri, std::int64_t duration = 5) {
    values.push_back(textValue("2024-01-02 03:04:05"));
    values.push_back(intValue(duration));
    values.push_back(textValue(uri));
    values.push_back(textValue(""));
    values.push_back(textValue(""));
}

std::string executeOf(const std::vector<Value>& values) {
    std::vector<char> buffer(4096);
    auto threshold = longValueThreshold(static_cast<std::uint16_t>(values.size()));
    return payloadOf(buffer, writeExecute(buffer, 9, values, threshold));
}

TEST(ExecuteTest, OneRecordByteForByte) {
    std::vector<Value> values;
    addRecord(values, "/a");
    // After the ten fixed bytes come a one-byte NULL bitmap, the flag byte 1 and two type bytes
    // per value (fe 00 for each text, 08 00 for the duration). The values follow: the 19-byte date
    // behind its length, the duration as eight bytes, then /a and the two empty texts, each with a
    // one-byte length.
    std::string expected = test::unhex("17 09 00 00 00 00 01 00 00 00") + '\0' + "\x01" +
                           test::unhex("fe 00 08 00 fe 00 fe 00 fe 00") + "\x13" "2024-01-02 03:04:05" +
                           test::le64(5) + "\x02/a" + '\0' + '\0';
    EXPECT_EQ(hex(executeOf(values)), hex(expected));
}

TEST(ExecuteTest, FullBatchSizes) {
    // For 1000 records of five values: ten fixed bytes, a 625-byte NULL bitmap for 5000
    // parameters, one flag byte and two type bytes per parameter.
    const std::size_t fixed = 10 + 625 + 1 + 10 * 1000;
    struct Case {
        const char* name;
        std::size_t rows;
        std::size_t uriLength;
        std::size_t perRow;
    };
    // Each row holds the date (1+19), the duration (8) and two zero lengths, 30 bytes, plus the
    // URI with its length. So 50 gives 30+51 = 81, while 251 needs a three-byte prefix, giving
    // 33+251. At 838, the threshold for 5000 parameters, the URI leaves the payload and only 30
    // remain.
    const Case cases[] = {
        {"50-byte URIs", 1000, 50, 81},
        {"250-byte URIs", 1000, 250, 31 + 250},
        {"251-byte URIs", 1000, 251, 33 + 251},
        {"837-byte URIs stay inline", 1000, 837, 33 + 837},
        {"838-byte URIs go ahead", 1000, 838, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string uri(c.uriLength, 'u');
        std::vector<Value> values;
        for (std::size_t i = 0; i < c.rows; ++i) addRecord(values, uri);
        EXPECT_EQ(executeOf(values).size(), fixed + c.rows * c.perRow);
    }
}

TEST(ExecuteTest, ThresholdDependsOnTheBatch) {
    std::string uri(838, 'u');
    for (std::size_t rows : {1000u, 999u}) {
        SCOPED_TRACE(rows);
        std::vector<Value> values;
        addRecord(values, uri);
        for (std::size_t i = 1; i < rows; ++i) addRecord(values, "/x");
        auto payload = executeOf(values);
        // fc 46 03 is the three-byte length of 838 (0x0346). The 838-byte URI stays inline only
        // when 999 rows raise the threshold to 839, and 837 stays inline at 1000 rows. So in these
        // cases a value is left out exactly when its length reaches the threshold.
        const bool inline838 = payload.find(test::unhex("fc 46 03") + uri) != std::string::npos;
        EXPECT_EQ(inline838, rows == 999);
    }
    const std::string uri837(837, 'u');
    std::vector<Value> values;
    addRecord(values, uri837);
    for (int i = 1; i < 1000; ++i) addRecord(values, "/x");
    EXPECT_NE(executeOf(values).find(test::unhex("fc 45 03") + uri837), std::string::npos);
}

TEST(ExecuteTest, DurationsAndEmptyTexts) {
    for (std::int64_t duration : {std::int64_t{0}, INT64_MAX}) {
        std::vector<Value> values;
        addRecord(values, "", duration);
        auto payload = executeOf(values);
        // Skip the ten fixed bytes, the bitmap, the flag and ten type bytes. Within the values the
        // date takes 20 bytes, so the duration starts at 20 and is followed by the three zero
        // lengths of the empty URI and the two empty texts.
        auto valuesPart = payload.substr(10 + 1 + 1 + 10);
        EXPECT_EQ(hex(valuesPart.substr(20, 8)), duration == 0 ? "00 00 00 00 00 00 00 00" : "ff ff ff ff ff ff ff 7f");
        EXPECT_EQ(hex(valuesPart.substr(28)), "00 00 00") << "empty texts are a zero length, never absent";
        EXPECT_EQ(payload[10], '\0') << "no NULL bit";
    }
}

TEST(ExecuteTest, NoValuesIsTheFixedFieldsAlone) {
    // With no values, the bitmap, the flag and the types are all left out.
    EXPECT_EQ(hex(executeOf({})), "17 09 00 00 00 00 01 00 00 00");
}

}  // namespace
}  // namespace reqlog::mysql::protocol
