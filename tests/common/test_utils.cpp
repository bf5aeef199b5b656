#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/utils.h"

namespace {

TEST(Utils, FsizeKeepsPosition) {
    FILE *fp = tmpfile();
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(fsize(fp), 0u);
    ASSERT_EQ(fwrite("0123456789", 1, 10, fp), 10u);
    ASSERT_EQ(fseek(fp, 3, SEEK_SET), 0);
    EXPECT_EQ(fsize(fp), 10u);
    EXPECT_EQ(ftell(fp), 3);
    fclose(fp);
}

TEST(Utils, CaseAndSwap) {
    char s[] = "Abc-\xe9Z9";
    EXPECT_EQ(uppercase(s), s);
    EXPECT_STREQ(s, "ABC-\xe9Z9");
    EXPECT_STREQ(lowercase(s), "abc-\xe9z9");
    EXPECT_EQ(uppercase(nullptr), nullptr);
    EXPECT_EQ(lowercase(nullptr), nullptr);
    EXPECT_EQ(SwapBE(0x11223344u), 0x44332211u);
    EXPECT_EQ(SwapBE(0xFF000001u), 0x010000FFu);
}

TEST(Utils, Unquote) {
    struct {
        const char *in, *out;
    } cases[] = {{"\"abc\"", "abc"}, {"'abc'", "abc"},   {"'abc\"", "'abc\""}, {"\"", "\""},
                 {"\"\"", ""},       {"plain", "plain"}, {"\"a\"b\"", "a\"b"}};
    for (auto &c : cases) {
        char *copy = QuotedStringToNewString(c.in);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy, c.out) << c.in;
        free(copy);
        std::string buf = c.in;
        EXPECT_STREQ(QuotedStringUpdatedToString(&buf[0]), c.out) << c.in;
    }
    EXPECT_EQ(QuotedStringToNewString(nullptr), nullptr);
    EXPECT_EQ(QuotedStringUpdatedToString(nullptr), nullptr);
}

TEST(Utils, HexNumbers) {
    struct {
        const char *in;
        uint32_t out;
    } cases[] = {{"#ff8000", 0xff8000u}, {"0x1F", 31}, {"1x10", 16}, {"255", 255}, {"0X1F", 0}, {"", 0}, {"#", 0}};
    for (auto &c : cases) EXPECT_EQ(ascii_parse_hexnumber(c.in), c.out) << c.in;
    EXPECT_EQ(ascii_parse_hexnumber(nullptr), 0u);
}

}  // namespace
