#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/text_encoding.h"
#include "printable.h"

namespace {

struct ValidCase {
    std::string bytes;
    bool valid;
};

// Every boundary of the well-formed ranges, just inside and just outside.
const ValidCase kValidCases[] = {
    {"", true},
    {"plain ASCII, \x01 and \x7F", true},
    {std::string("a\0b", 3), true},  // U+0000 is a character like any other
    {"\xC2\x80", true},              // U+0080, the smallest two-byte form
    {"\xDF\xBF", true},              // U+07FF
    {"T\xC3\xB6tungen", true},
    {"\xE0\xA0\x80", true},      // U+0800, the smallest three-byte form
    {"\xE2\x9C\x93", true},      // check mark
    {"\xED\x9F\xBF", true},      // U+D7FF, just below the surrogates
    {"\xEE\x80\x80", true},      // U+E000, just above them
    {"\xEF\xBF\xBF", true},      // U+FFFF
    {"\xF0\x90\x80\x80", true},  // U+10000, the smallest four-byte form
    {"\xF0\x9F\x98\x80", true},  // an emoji
    {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF, the last code point
    {"T\xF6tungen", false},      // Latin-1
    {"\x80", false},             // continuation without lead byte
    {"\xBF", false},
    {"\xC0\xAF", false},          // overlong "/"
    {"\xC1\xBF", false},          // overlong U+007F
    {"\xE0\x80\xAF", false},      // overlong "/" in three bytes
    {"\xE0\x9F\xBF", false},      // overlong U+07FF
    {"\xF0\x8F\xBF\xBF", false},  // overlong U+FFFF
    {"\xED\xA0\x80", false},      // U+D800, a surrogate
    {"\xED\xBF\xBF", false},      // U+DFFF
    {"\xF4\x90\x80\x80", false},  // U+110000, beyond Unicode
    {"\xF5\x80\x80\x80", false},
    {"\xFE", false},
    {"\xFF", false},
    {"\xC3", false},  // cut short at the end
    {"\xE2\x9C", false},
    {"\xF0\x9F\x98", false},
    {"\xC3 ", false},  // lead byte followed by ASCII
    {"\xE2\x9C\x20", false},
    {"\xC3\xB6\xB6", false},           // one continuation byte too many
    {"ok \xC3\xB6 then \xF6", false},  // one bad byte spoils the value
};

class Utf8Valid : public ::testing::TestWithParam<ValidCase> {};

TEST_P(Utf8Valid, MatchesTheWellFormedRanges) {
    const ValidCase &c = GetParam();
    EXPECT_EQ(utf8_valid(c.bytes.data(), c.bytes.size()), c.valid);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8Valid, ::testing::ValuesIn(kValidCases),
                         [](const ::testing::TestParamInfo<ValidCase> &info) {
                             return std::to_string(info.index) + "_" + printable(info.param.bytes);
                         });

TEST(TextEncoding, LengthBoundsTheCheck) {
    // The bytes after len are not looked at, so a cut sequence fails and a
    // bad byte beyond the end does not.
    EXPECT_FALSE(utf8_valid("\xE2\x9C\x93", 2));
    EXPECT_TRUE(utf8_valid("ab\xFF", 2));
    EXPECT_TRUE(utf8_valid(nullptr, 0));
}

TEST(TextEncoding, OnlyValidUtf8WithAByteAbove127ReadsAsUtf8) {
    struct Case {
        const char *text;
        bool utf8;
    };
    const Case cases[] = {
        {nullptr, false},          {"", false},
        {"Kills: 12", false},  // ASCII: the same in both readings
        {"T\xC3\xB6tungen", true}, {"\xE2\x9C\x93", true},
        {"T\xF6tungen", false},    {"\xC0\xAF", false},
        {"\xC3\xB6 \xF6", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(text_is_utf8(c.text), c.utf8) << (c.text ? printable(c.text) : "null");
    }
}

TEST(TextEncoding, ValuesComeOutInUtf8) {
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"", ""},
        {"Kills: 12", "Kills: 12"},
        {"T\xC3\xB6tungen: \xC3\x9C"
         "berall \xE2\x9C\x93",
         "T\xC3\xB6tungen: \xC3\x9C"
         "berall \xE2\x9C\x93"},
        {"T\xF6tungen: \xDC"
         "berall",
         "T\xC3\xB6tungen: \xC3\x9C"
         "berall"},
        {"\x80\x9F\xA0\xBF\xC0\xFF", "\xC2\x80\xC2\x9F\xC2\xA0\xC2\xBF\xC3\x80\xC3\xBF"},
        // Not valid UTF-8 as a whole, so every byte is Latin-1, the UTF-8
        // looking pair included.
        {"\xC3\xB6 \xF6", "\xC3\x83\xC2\xB6 \xC3\xB6"},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},
    };
    for (const Case &c : cases) {
        char *got = text_to_utf8(c.in);
        ASSERT_NE(got, nullptr) << printable(c.in);
        EXPECT_EQ(printable(got), printable(c.out)) << printable(c.in);
        EXPECT_TRUE(utf8_valid(got, strlen(got)));
        free(got);
    }
    EXPECT_EQ(text_to_utf8(nullptr), nullptr);
}

TEST(TextEncoding, Latin1SubsetKeepsWhatOneByteCanHold) {
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"", ""},
        {"COINS 12", "COINS 12"},
        {" T\xC3\xB6tungen \xE2\x9C\x93 ", " T\xF6tungen  "},
        {"\xC2\x80\xC3\xBF\xC4\x80", "\x80\xFF"},  // U+0080 and U+00FF stay, U+0100 goes
        {"\xF0\x9F\x98\x80!", "!"},
        {"a\xFF"
         "b\xC3",
         "ab"},  // stray bytes are left out
    };
    for (const Case &c : cases) {
        char *got = utf8_latin1_subset(c.in);
        ASSERT_NE(got, nullptr) << printable(c.in);
        EXPECT_EQ(printable(got), printable(c.out)) << printable(c.in);
        free(got);
    }
    EXPECT_EQ(utf8_latin1_subset(nullptr), nullptr);
    // Latin-1 text taken to UTF-8 and back is the same bytes.
    std::string all;
    for (int c = 1; c < 256; c++) all += static_cast<char>(c);
    char *utf8 = text_to_utf8(all.c_str());
    ASSERT_NE(utf8, nullptr);
    char *back = utf8_latin1_subset(utf8);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back), all);
    free(back);
    free(utf8);
}

}  // namespace
