/*
 * Checks the Z85 codec, which turns each group of four bytes into five characters and back, along
 * with its length, alphabet and range errors. It also checks the invoke keys, whose text must
 * decode as Z85. Fresh keys must differ on each call, while the process key is always the same
 * object.
 */
#include "bridge/invoke_key.h"
#include "bridge/z85.h"

#include <gtest/gtest.h>
#include <set>

namespace frond {
namespace {

TEST(Z85, ReferenceVectorOfRfc32) {
    const std::uint8_t bytes[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    const auto text = z85::encode(bytes);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "HelloWorld");
    const auto back = z85::decode("HelloWorld");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));
}

TEST(Z85, RoundTripOfEveryByteValue) {
    std::vector<std::uint8_t> bytes(256);
    for (int i = 0; i < 256; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
    const auto text = z85::encode(bytes);
    ASSERT_TRUE(text);
    // 256 bytes make 64 groups of four, and each group becomes five characters, so the text is 64
    // × 5 = 320 characters.
    EXPECT_EQ(text->size(), 320u);
    EXPECT_EQ(z85::decode(*text), bytes);
    // Extremes of one group.
    EXPECT_EQ(z85::encode(std::vector<std::uint8_t>{0, 0, 0, 0}), "00000");
    EXPECT_EQ(z85::encode(std::vector<std::uint8_t>{255, 255, 255, 255}), "%nSc0");
}

TEST(Z85, RejectsMalformedInput) {
    EXPECT_EQ(z85::encode(std::vector<std::uint8_t>{1, 2, 3}).error(),
              z85::Error::LengthNotMultipleOfFour);
    EXPECT_EQ(z85::decode("Hell").error(), z85::Error::LengthNotMultipleOfFive);
    EXPECT_EQ(z85::decode("Hell\"").error(), z85::Error::InvalidCharacter);
    // This text decodes to one more than the largest four-byte group, so the value no longer fits
    // in 32 bits.
    EXPECT_EQ(z85::decode("%nSc1").error(), z85::Error::Overflow); // 2^32
}

TEST(InvokeKey, TwentyCharactersOfTheAlphabetAndFreshEachTime) {
    std::set<std::string> keys;
    for (int i = 0; i < 32; ++i) {
        const auto key = make_invoke_key();
        ASSERT_TRUE(key) << key.error();
        EXPECT_EQ(key->size(), invoke_key_length);
        // value() throws unless every character is in the Z85 alphabet, so this also checks the
        // key's alphabet and ties invoke_key_length to invoke_key_bytes.
        EXPECT_EQ(z85::decode(*key).value().size(), invoke_key_bytes);
        keys.insert(*key);
    }
    // Thirty-two distinct entries in the set mean that no two calls returned the same key.
    EXPECT_EQ(keys.size(), 32u);
    // Both calls give the same address, so process_invoke_key hands out a reference to one object
    // rather than a new key each time.
    EXPECT_EQ(&process_invoke_key(), &process_invoke_key());
    EXPECT_EQ(process_invoke_key().size(), invoke_key_length);
}

TEST(InvokeKey, Comparison) {
    EXPECT_TRUE(invoke_key_matches("abcde", "abcde"));
    EXPECT_FALSE(invoke_key_matches("abcde", "abcdf"));
    EXPECT_FALSE(invoke_key_matches("abcde", "abcd"));
    // A shorter or empty candidate fails instead of matching as a prefix.
    EXPECT_FALSE(invoke_key_matches("abcde", ""));
}

} // namespace
} // namespace frond
