/*
 * Checks small shared helpers. They cover file size, ASCII case changes and byte swapping,
 * removing a matching pair of quotes, reading hex and strict decimal numbers, and spotting IPv6
 * address text. Most cases also check what each helper returns for null or empty input.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/utils.h"

namespace {

TEST(Utils, FsizeKeepsPosition) {
    FILE *fp = tmpfile();
    ASSERT_NE(fp, nullptr);
    // fsize reports the size but moves the position back to where it was; here that is 3 of 10
    // bytes.
    EXPECT_EQ(fsize(fp), 0u);
    ASSERT_EQ(fwrite("0123456789", 1, 10, fp), 10u);
    ASSERT_EQ(fseek(fp, 3, SEEK_SET), 0);
    EXPECT_EQ(fsize(fp), 10u);
    EXPECT_EQ(ftell(fp), 3);
    fclose(fp);
}

TEST(Utils, CaseAndSwap) {
    // Only ASCII letters change case; byte 0xE9 stays as it is. Both functions edit the buffer in
    // place and return it.
    char s[] = "Abc-\xe9Z9";
    EXPECT_EQ(uppercase(s), s);
    EXPECT_STREQ(s, "ABC-\xe9Z9");
    EXPECT_STREQ(lowercase(s), "abc-\xe9z9");
    EXPECT_EQ(uppercase(nullptr), nullptr);
    EXPECT_EQ(lowercase(nullptr), nullptr);
    // Swaps the byte order: 0x11223344 becomes 0x44332211.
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
        // The in-place form needs a writable buffer, so it works on a std::string copy.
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

TEST(Utils, PlainDecimalNumbers) {
    struct {
        const char *in;
        uint32_t max;
        bool ok;
        uint32_t out;
    } cases[] = {
        {"0", 10, true, 0},
        {"7", 10, true, 7},
        {"10", 10, true, 10},
        {"11", 10, false, 0},
        {"", 10, false, 0},
        {"007", 10, false, 0},
        {"+5", 10, false, 0},
        {"-1", 10, false, 0},
        {" 5", 10, false, 0},
        {"5 ", 10, false, 0},
        {"0x5", 10, false, 0},
        {"4294967295", 4294967295u, true, 4294967295u},
        {"4294967296", 4294967295u, false, 0},
        {"99999999999999999999", 4294967295u, false, 0},
    };
    for (auto &c : cases) {
        // The value starts as 12345 so a refused text can be seen not to change it.
        uint32_t v = 12345;
        EXPECT_EQ(parse_plain_decimal(c.in, c.max, &v), c.ok) << c.in;
        EXPECT_EQ(v, c.ok ? c.out : 12345u) << c.in << ": a refused text leaves the value alone";
    }
    // Refused texts have leading zeros, a sign, spaces, a prefix or a value above max; max itself
    // is accepted.
    EXPECT_FALSE(parse_plain_decimal(nullptr, 10, nullptr));
    // The bare digit reader takes leading zeros and the whole 64-bit range.
    uint64_t wide = 1;
    // Unlike parse_plain_decimal, parse_digits allows leading zeros and holds up to UINT64_MAX;
    // one more is refused.
    EXPECT_TRUE(parse_digits("007", 10, &wide));
    EXPECT_EQ(wide, 7u);
    EXPECT_TRUE(parse_digits("18446744073709551615", UINT64_MAX, &wide));
    EXPECT_EQ(wide, UINT64_MAX);
    EXPECT_FALSE(parse_digits("18446744073709551616", UINT64_MAX, &wide));
    EXPECT_FALSE(parse_digits("", 10, &wide));
    // A refused text leaves the earlier value in place.
    EXPECT_EQ(wide, UINT64_MAX);
    uint16_t port = 1;
    EXPECT_TRUE(parse_port_number("65535", &port));
    EXPECT_EQ(port, 65535);
    // 65536 does not fit a port, and the old port stays.
    EXPECT_FALSE(parse_port_number("65536", &port));
    EXPECT_EQ(port, 65535);
}

TEST(Utils, Ipv6AddressForm) {
    struct {
        const char *in;
        bool ipv6;
    } cases[] = {
        {"::1", true},
        {"::", true},
        {"[::1]", true},
        {"2001:db8::8a2e:370:7334", true},
        {"FE80::1%eth0", true},
        {"[fe80::1%eth0]", true},
        {"::ffff:127.0.0.1", true},
        {"127.0.0.1", false},
        {"localhost", false},
        {"localhost:32500", false},
        {"127.0.0.1:32500", false},
        {"cafe:beef", false},
        {"dead::beef::x", false},
        {"[::1", false},
        {"::1]", false},
        {"[]", false},
        {"", false},
        {"%::", false},
    };
    for (auto &c : cases) EXPECT_EQ(looks_like_ipv6_address(c.in), c.ipv6) << c.in;
    EXPECT_FALSE(looks_like_ipv6_address(nullptr));
}

}  // namespace
