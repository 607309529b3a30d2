/*
 * Checks the protocol's wire primitives. Length-encoded integers and strings are written and read
 * at every width boundary. A Writer grows its buffer only when a write passes its end. A Reader
 * that runs short returns zero or empty and stays failed for later reads. Each table case is
 * written, compared as hex, then read back from exactly the bytes written.
 */
#include "mysql/protocol/bytes.h"

#include <gtest/gtest.h>

#include "support/packets.h"

namespace reqlog::mysql::protocol {
namespace {

using test::hex;
using test::unhex;

// One width boundary: the value and the hex it must encode to. Cases pair the largest and smallest
// value of each width, so a prefix chosen one value too early or late shows as a wrong first byte,
// e.g. 250 is the single byte fa but 251 needs fc fb 00.
struct LenencCase {
    const char* name;
    std::uint64_t value;
    const char* bytes;
};

const LenencCase lenencCases[] = {
    {"zero", 0, "00"},
    {"largest one byte", 250, "fa"},
    {"smallest two bytes", 251, "fc fb 00"},
    {"largest two bytes", 65535, "fc ff ff"},
    {"smallest three bytes", 65536, "fd 00 00 01"},
    {"largest three bytes", 16777215, "fd ff ff ff"},
    {"smallest eight bytes", 16777216, "fe 00 00 00 01 00 00 00 00"},
    {"largest eight bytes", UINT64_MAX, "fe ff ff ff ff ff ff ff ff"},
};

TEST(LenencTest, WritesAndReadsEveryWidth) {
    for (const auto& c : lenencCases) {
        SCOPED_TRACE(c.name);
        // Four bytes cannot hold the nine-byte form, so the eight-byte cases also make the Writer
        // grow; out.size() then marks how much was written.
        std::vector<char> buffer(4);
        Writer out(buffer, 0);
        out.lenenc(c.value);
        std::string written(buffer.data(), out.size());
        EXPECT_EQ(hex(written), c.bytes);
        // lenencSize must agree with what lenenc actually wrote, e.g. 3 for 65535 and 9 for
        // UINT64_MAX.
        EXPECT_EQ(lenencSize(c.value), written.size());

        Reader in(written);
        EXPECT_EQ(in.lenenc(), c.value);
        EXPECT_FALSE(in.failed());
        EXPECT_TRUE(in.atEnd());
    }
}

TEST(LenencTest, FailsCleanlyOnShortInput) {
    // Each input stops before its prefix's bytes are complete: fc ff has one of two, fd 00 00 two
    // of three, fe seven of eight. An empty input and a lone ff must fail too.
    const char* shortInputs[] = {"", "fc ff", "fd 00 00", "fe 00 00 00 00 00 00 00", "ff"};
    for (const char* bytes : shortInputs) {
        SCOPED_TRACE(bytes);
        auto raw = unhex(bytes);
        Reader in(raw);
        EXPECT_EQ(in.lenenc(), 0u);
        EXPECT_TRUE(in.failed());
        EXPECT_EQ(in.u8(), 0) << "a failed reader stays failed";
    }
}

TEST(LenencTest, StringMustFitItsPacket) {
    // runsPast claims four bytes but holds three; hugeLength claims nearly UINT64_MAX bytes and
    // must still be seen as too long; a lone fb is the absent-value marker, reported through
    // isNull rather than as a failure.
    const auto good = unhex("03 61 62 63"), runsPast = unhex("04 61 62 63"),
               hugeLength = unhex("fe ff ff ff ff ff ff ff ff 61"), absent = unhex("fb");
    Reader fits(good);
    EXPECT_EQ(fits.lenencString(), "abc");
    EXPECT_FALSE(fits.failed());

    Reader pastTheEnd(runsPast);
    EXPECT_EQ(pastTheEnd.lenencString(), "");
    EXPECT_TRUE(pastTheEnd.failed());

    Reader huge(hugeLength);
    huge.lenencString();
    EXPECT_TRUE(huge.failed());

    bool isNull = false;
    Reader marker(absent);
    EXPECT_EQ(marker.lenencString(&isNull), "");
    EXPECT_TRUE(isNull);
    EXPECT_FALSE(marker.failed());
}

TEST(WriterTest, GrowsOnlyWhenNeededAndKeepsWhatWasWritten) {
    std::vector<char> buffer(8);
    // Writing starts at offset 2 of an 8-byte buffer. The u32 ends at byte 6 and fits; the u64
    // needs bytes 6 to 13, so the buffer grows to at least 14 and keeps what came before.
    // out.size() counts from the buffer's start, hence the minus 2, and both values come out
    // little-endian.
    Writer out(buffer, 2);
    out.u32(0x04030201);
    EXPECT_EQ(buffer.size(), 8u);
    out.u64(0x0c0b0a0908070605);
    EXPECT_GE(buffer.size(), 14u);
    EXPECT_EQ(hex(std::string_view(buffer.data() + 2, out.size() - 2)), "01 02 03 04 05 06 07 08 09 0a 0b 0c");
}

TEST(ReaderTest, ZeroTerminatedNeedsItsZero) {
    Reader in(std::string_view("ab\0cd", 5));
    EXPECT_EQ(in.zeroTerminated(), "ab");
    // The rest, cd, has no zero before the end, so the read yields empty and marks the Reader
    // failed.
    EXPECT_EQ(in.zeroTerminated(), "");
    EXPECT_TRUE(in.failed());
}

}  // namespace
}  // namespace reqlog::mysql::protocol
