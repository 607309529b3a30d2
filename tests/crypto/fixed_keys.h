/*
 * Supplies fixed DER keys, a known plaintext and an OAEP cipher text as lowercase hex, with
 * fromHex to turn them into bytes. The RSA tests can then check results against material made
 * outside this code.
 */
#pragma once

// Fixed keys for the crypto tests, made once with the openssl command-line tool, as hex.

#include <cstddef>
#include <string>
#include <string_view>

namespace reqlog::crypto::fixed {

// Reads pairs of hex digits into one byte each, high digit first: "3f" gives 3 << 4 | 15. Empty
// input gives an empty string, and the i + 1 bound leaves out a last unpaired digit.
inline std::string fromHex(std::string_view hex) {
    // Any character above '9' is read as a lowercase letter from 'a', so only lowercase digits
    // convert correctly.
    const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        // The shift and OR are done in int and then narrowed to char. Values above 0x7f keep their
        // bit pattern even where char is signed.
        bytes.push_back(static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    }
    return bytes;
}

// A 1024-bit RSA key: its PKCS #1 RSAPrivateKey and its SubjectPublicKeyInfo.
inline constexpr std::string_view privateKeyHex =
    "3082025d02010002818100b8c137d2c1851fcde8575a507a7b2f7216ab7c54cc"
    "1482ae9b5b5040e9cfac71c1f3765b4f55e00fb8ac3db848d9f758beec9c635d"
    "2725ce6e3f49d14e298b4b191332a6b6b4a8c38c23058fb8dc964a389b5fef74"
    "6fd77d88e285f55939e16d5d2de40908c29d09d5fef4e056d13ed4363344d154"
    "0b257908ec61e58cfee26702030100010281802e9246081250045c5b1ce9df2f"
    "80adcd0c79ddb5625c2934ea64722e6ac1b6ae563d90b023a779fb7c89ae652d"
    "b803e992f701d4ea3e5c0155390eda7be16d02eb81fc5acaa7946fdfd82c8cc9"
    "0598d08025a741fcc1b7345c9c6415c73fa3f7b77b96a947601a4923fe4b118d"
    "287959386a63aa155e75a3cab23c04af0372c1024100db20dfdf42b7a7a8a4cb"
    "9acf3dbee2a0b260556714a8a1b8e5d90ffbb91ab625c62b6bf968aef239bc39"
    "2dc58ad4c248cda43eb10874b0b2f2a07d0cc821fb63024100d7d7abf6d34903"
    "389721ab634adabaa251b20ffe35529daf80af72786566474e9a4e3e768d363a"
    "b9511287c207b5796b45ca777d8161f845a5e2a99afc07262d024100da21cc99"
    "bc19847d9da6ccf1d65e69cd5c24077ff891b18394d2d2555bbb9a6cd9eba9ad"
    "7aa7049bb2a21ccd53d95d9a0993a190ab8135d0bd3443a770a65b4f02410091"
    "0b153c206f8802974cc0e7507dfbbce839481603af28d7af1a374a4099a28167"
    "9ffcc99dcb3b5b1ce7dee2bc5b6ee46f59c74247979646f75a81aeec7dc16102"
    "402d7b55ab1979c1f6d8a9ce918e38e6b0bd7e526babe4e371ee864ae4061a9d"
    "67eea9d675cf900e1b807c5bd4d087a69f30bdc5e59e18b3d12f7a7c538d92f2"
    "59"
    ;

// importRsaKeyPair of privateKeyHex must give exactly these bytes as its public key info, which
// rsa_oaep_test checks.
inline constexpr std::string_view publicKeyHex =
    "30819f300d06092a864886f70d010101050003818d0030818902818100b8c137"
    "d2c1851fcde8575a507a7b2f7216ab7c54cc1482ae9b5b5040e9cfac71c1f376"
    "5b4f55e00fb8ac3db848d9f758beec9c635d2725ce6e3f49d14e298b4b191332"
    "a6b6b4a8c38c23058fb8dc964a389b5fef746fd77d88e285f55939e16d5d2de4"
    "0908c29d09d5fef4e056d13ed4363344d1540b257908ec61e58cfee267020301"
    "0001"
    ;

// "fixed secret" and a zero byte, encrypted by openssl with OAEP (SHA-1, MGF1 SHA-1).
inline constexpr std::string_view plain{"fixed secret\0", 13};
// Four lines of 64 hex digits make 128 bytes, the cipher text size of a 1024-bit key.
// rsa_keypair_test flips, trims and extends it to get texts the key must refuse.
inline constexpr std::string_view cipherHex =
    "261d308eea89655dbad82826b5e9461a2b517ff6762f6888fc53684e5cfdef92"
    "912e8eaa8da834caf4480fc46c2d83702f5ac02a1d38538d2d9c9e16a3e36da4"
    "4dbebb47cbfed2d844419caf31943ad891d53c308b87f88c97eec46cce588b5c"
    "00c0fbeb87d60f64c6294e72ace504d4dc9d916715b2f9d8523b6e2877297f46"
    ;

// A P-256 elliptic-curve SubjectPublicKeyInfo: well formed, but no RSA key.
inline constexpr std::string_view ecPublicKeyHex =
    "3059301306072a8648ce3d020106082a8648ce3d03010703420004441ed73129"
    "58d29177b61d171795732b9049db8af88553696c908f3211948f72ce20cb13e8"
    "93f9a9f946dbbffb4978784a49d9653a460f1a5aff7808d6982fe3"
    ;

}  // namespace reqlog::crypto::fixed
