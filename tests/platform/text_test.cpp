/*
 * Checks the vlm::text helpers: case-insensitive comparison over ASCII and Latin-1 letters,
 * conversion of CP1252 and UTF-16LE input to UTF-8, UTF-8 validation, prefixes and lengths counted
 * in characters, trimming, and strict 32-bit decimal parsing.
 */
#include "platform/text/Text.h"

#include <gtest/gtest.h>

using namespace vlm::text;

namespace {

TEST(Text, CaseFoldingCoversAsciiAndLatin1Letters) {
    EXPECT_TRUE(iequals("HKEY_Current_User", "hkey_current_user"));
    EXPECT_TRUE(iequals("ÉCRAN À Ü", "écran à ü"));
    // Folding must leave a Latin-1 sign that is not a letter as it is, so two different signs stay
    // unequal.
    EXPECT_FALSE(iequals("×", "÷")) << "the multiplication sign has no lower case";
    EXPECT_FALSE(iequals("abc", "abd"));
    // Only ASCII letters are raised; the é keeps its two bytes.
    EXPECT_EQ(asciiUpper("/cd é"), "/CD é");
}

TEST(Text, LegacyEncodingsBecomeUtf8) {
    // 0x80 and 0x92 become € and ’, while 0x81, which has no CP1252 character, comes out as U+0081
    // (bytes C2 81).
    EXPECT_EQ(cp1252ToUtf8("caf\xe9 \x80 \x92 \x81"), "café € ’ \xc2\x81");
    // The explicit length 10 keeps the embedded zero bytes; the last unit, left without a partner,
    // comes out as the replacement character.
    EXPECT_EQ(utf16leToUtf8(std::string("A\0\xe9\0\x3d\xd8\x00\xde\x00\xd8", 10)), "Aé😀\xef\xbf\xbd");
    EXPECT_TRUE(isValidUtf8("café 😀"));
    // Rejected in turn: a lone Latin-1 byte, an overlong form, an encoded surrogate, a code point
    // above U+10FFFF and a truncated sequence.
    const std::vector<std::string> invalid = {"caf\xe9", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                              "\xe2\x82"};
    for (const auto& s : invalid) EXPECT_FALSE(isValidUtf8(s));
}

TEST(Text, PrefixesCountCharactersNotBytes) {
    EXPECT_EQ(utf8Prefix("été à Noël", 3), "été");
    EXPECT_EQ(utf8Prefix("abc", 10), "abc");
    EXPECT_EQ(utf8Length("été"), 3u);
    EXPECT_EQ(trim(" \t x y \r\n"), "x y");
}

TEST(Text, DecimalNumbersHaveOneSignAtMost) {
    // Surrounding whitespace and one leading sign are accepted; stacked signs, overflow past
    // INT32_MAX, empty or sign-only text and inner spaces all give nullopt.
    const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases = {
        {"42", 42},
        {" -7\t", -7},
        {"+5", 5},
        {"-2147483648", INT32_MIN},
        {"+-5", std::nullopt},
        {"-+5", std::nullopt},
        {"--5", std::nullopt},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"5 5", std::nullopt},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(parseInt32(text), number) << text;
}

}  // namespace
