#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "crypto/crypto.h"

namespace reqlog::crypto {
namespace {

TEST(RandomBytesTest, FillsTheWholeBufferWithFreshBytes) {
    std::array<std::uint8_t, 64> first{};
    std::array<std::uint8_t, 64> second{};
    ASSERT_FALSE(randomBytes(first));
    ASSERT_FALSE(randomBytes(second));

    // A source that left the buffer untouched, or repeated itself, fails one of these with
    // a chance of about 2^-500.
    EXPECT_FALSE(std::all_of(first.begin(), first.end(), [&](auto b) { return b == first[0]; }));
    EXPECT_NE(first, second);
}

TEST(RandomBytesTest, AnEmptyBufferSucceeds) { EXPECT_FALSE(randomBytes({})); }

}  // namespace
}  // namespace reqlog::crypto
