/*
 * Checks sha1 and sha256 against fixed input and digest pairs, one parameterized case per input,
 * by comparing lowercase hex renderings of the returned digests.
 */
#include <gtest/gtest.h>

#include <string>

#include "crypto/crypto.h"

namespace reqlog::crypto {
namespace {

// Renders any iterable of bytes as two lowercase hex digits per byte, high nibble first. A byte
// 0x3f becomes "3f", from digits[3] and digits[15].
template <class Digest>
std::string hex(const Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const auto byte : digest) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
    }
    return out;
}

// name becomes the case's suffix through the name generator below, so it must use only letters,
// digits and underscores.
struct DigestCase {
    const char* name;
    // A std::string rather than a char pointer, so the three zero bytes and the million-byte input
    // keep their full length when hashed.
    std::string input;
    // Expected digests are written in lowercase, matching what hex() produces.
    const char* sha1;
    const char* sha256;
};

class DigestTest : public testing::TestWithParam<DigestCase> {};

TEST_P(DigestTest, MatchesTheStandardVectors) {
    EXPECT_EQ(hex(sha1(GetParam().input)), GetParam().sha1);
    EXPECT_EQ(hex(sha256(GetParam().input)), GetParam().sha256);
}

// The vectors of FIPS 180 and its example set.
INSTANTIATE_TEST_SUITE_P(
    Vectors, DigestTest,
    testing::Values(
        DigestCase{"Empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
                   "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{"Abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
                   "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                   "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        DigestCase{"MillionA", std::string(1'000'000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
                   "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        DigestCase{"ZeroBytes", std::string(3, '\0'), "29e2dcfbb16f63bb0254df7585a15bb6fb5e927d",
                   "709e80c88487a2411e1ee4dfb9f22a861492d20c4765150c0c794abd70f8147c"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reqlog::crypto
