/*
 * Checks the counted byte-string type. Each pString has a length and a data buffer, and the tests
 * read those fields directly. Functions that build a string return a new one and leave their
 * inputs alone; "2this" functions extend their target in place. Built text must have at least four
 * zero bytes after it. The S wrapper owns each result and destroys it at scope end, and most
 * functions treat a null input as empty or return null.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/x_string.h"
#include "tests/common/printable.h"

namespace {

// Owns a string for the length of a test.
struct S {
    // S takes ownership of p; two S objects must never hold the same string.
    explicit S(pString p) : s(p) {}
    ~S() { String_Destroy(s); }
    // Built from the length, so zero bytes inside the text are kept.
    std::string text() const { return std::string(String_get_data(s), static_cast<size_t>(String_get_length(s))); }
    // The text is followed by at least four zero bytes.
    bool padded() const {
        // Reads four bytes past the length, so it is only used on strings whose data is set.
        for (int i = 0; i < 4; i++)
            if (s->data[s->length + i] != 0) return false;
        return true;
    }
    pString s;
};

TEST(XString, FromCString) {
    S a(String_from_cstring("abc"));
    ASSERT_NE(a.s, nullptr);
    EXPECT_EQ(String_get_length(a.s), 3);
    EXPECT_STREQ(String_get_data(a.s), "abc");
    EXPECT_TRUE(a.padded());
    // Takes only the first n bytes: 2 of "abcdef" gives "ab".
    S b(String_from_cnstring("abcdef", 2));
    EXPECT_EQ(b.text(), "ab");
    EXPECT_TRUE(b.padded());
    EXPECT_EQ(String_from_cstring(nullptr), nullptr);
    EXPECT_EQ(String_from_cnstring(nullptr, 3), nullptr);
    EXPECT_EQ(String_get_length(nullptr), 0);
    EXPECT_EQ(String_get_data(nullptr), nullptr);
    EXPECT_EQ(String_Destroy(nullptr), nullptr);
    S c(String_copy(a.s));
    EXPECT_EQ(c.text(), "abc");
    // The copy has its own buffer.
    EXPECT_NE(c.s->data, a.s->data);
    S empty(String_Create());
    EXPECT_EQ(empty.s->length, 0);
    // String_Create leaves data null, and copying such a string returns null rather than an empty
    // string.
    EXPECT_EQ(empty.s->data, nullptr);
    EXPECT_EQ(String_copy(empty.s), nullptr);
    EXPECT_EQ(String_copy(nullptr), nullptr);
}

struct TrimCase {
    const char *in;
    const char *left, *right, *both;
};

void PrintTo(const TrimCase &c, std::ostream *os) { *os << printable(c.in); }

class XStringTrim : public ::testing::TestWithParam<TrimCase> {};

// All three trims read the same input, which must stay unchanged.
TEST_P(XStringTrim, Forms) {
    const TrimCase &c = GetParam();
    S in(String_from_cstring(c.in));
    S l(String_ltrim(in.s)), r(String_rtrim(in.s)), b(String_trim(in.s));
    EXPECT_EQ(l.text(), c.left);
    EXPECT_EQ(r.text(), c.right);
    EXPECT_EQ(b.text(), c.both);
    EXPECT_TRUE(l.padded() && r.padded() && b.padded());
    EXPECT_EQ(in.text(), c.in);  // input left alone
}

// Space, tab, CR, LF and VT are trimmed; form feed and byte 0xA0 are not.
INSTANTIATE_TEST_SUITE_P(Texts, XStringTrim,
                         ::testing::Values(TrimCase{"  localhost \t", "localhost \t", "  localhost", "localhost"},
                                           TrimCase{"   ", "", "", ""}, TrimCase{"", "", "", ""},
                                           TrimCase{"\fx\f", "\fx\f", "\fx\f", "\fx\f"},
                                           TrimCase{"\r\n\va b\v\n\r", "a b\v\n\r", "\r\n\va b", "a b"},
                                           TrimCase{"\xa0x\xa0", "\xa0x\xa0", "\xa0x\xa0", "\xa0x\xa0"}));

TEST(XString, TrimNullAndSpaces) {
    // Trimming null gives an empty string, not null.
    S n(String_trim(nullptr));
    ASSERT_NE(n.s, nullptr);
    EXPECT_EQ(n.s->length, 0);
    S bytes(String_from_cnstring("\0 a\0", 4));  // zero bytes count as blanks
    S t(String_trim(bytes.s));
    EXPECT_EQ(t.text(), "a");
    // Byte 0 counts as a space; '\f' and 0x85 do not.
    EXPECT_TRUE(String_isspace(0));
    EXPECT_FALSE(String_isspace('\f'));
    EXPECT_FALSE(String_isspace(0x85));
}

TEST(XString, Slices) {
    S s(String_from_cstring("abcdef"));
    struct {
        pString got;
        const char *expected;
    } cases[] = {
        {String_right(s.s, 2), "ef"},   {String_right(s.s, 10), "abcdef"}, {String_right(s.s, 0), ""},
        {String_left(s.s, 2), "ab"},    {String_left(s.s, 10), "abcdef"},  {String_left(s.s, -1), ""},
        {String_mid(s.s, 2, 3), "cde"}, {String_mid(s.s, 4, 10), "ef"},    {String_mid(s.s, 6, 1), ""},
        {String_mid(s.s, 7, 1), ""},    {String_mid(s.s, -1, 2), ""},      {String_mid(s.s, 1, 0), ""},
        {String_left(nullptr, 3), ""},
    };
    for (auto &c : cases) {
        // Each slice is a new string with its own owner.
        S got(c.got);
        ASSERT_NE(got.s, nullptr) << c.expected;
        EXPECT_EQ(got.text(), c.expected);
        EXPECT_TRUE(got.padded());
    }
    EXPECT_EQ(s.text(), "abcdef");
}

TEST(XString, Justify) {
    S ab(String_from_cstring("ab"));
    struct {
        pString got;
        const char *expected;
    } cases[] = {
        {String_rjust(ab.s, 5), "ab   "},  {String_ljust(ab.s, 5), "   ab"}, {String_rjust(ab.s, 2), "ab"},
        {String_rjust(ab.s, 1), "ab"},     {String_ljust(ab.s, 1), "ab"},    {String_ljust(ab.s, -4), "ab"},
        {String_rjust(nullptr, 3), "   "}, {String_ljust(nullptr, 0), ""},
    };
    for (auto &c : cases) {
        S got(c.got);
        ASSERT_NE(got.s, nullptr) << c.expected;
        EXPECT_EQ(got.text(), c.expected);
        EXPECT_TRUE(got.padded());
    }
}

TEST(XString, Joins) {
    S ab(String_from_cstring("ab")), cd(String_from_cstring("cd"));
    // cat returns a new string of length 4 and leaves ab unchanged.
    S j(String_cat(ab.s, cd.s));
    EXPECT_EQ(j.text(), "abcd");
    EXPECT_EQ(j.s->length, 4);
    EXPECT_TRUE(j.padded());
    EXPECT_EQ(ab.text(), "ab");
    // A null first part counts as empty.
    S j2(String_cat(nullptr, cd.s));
    EXPECT_EQ(j2.text(), "cd");
    S j3(String_catascii(ab.s, "xyz"));
    EXPECT_EQ(j3.text(), "abxyz");
    EXPECT_TRUE(j3.padded());
    // catascii returns null when its pString part is null.
    EXPECT_EQ(String_catascii(nullptr, "x"), nullptr);

    S t(String_from_cstring("12"));
    uint8_t *old = t.s->data;
    // Appends to t itself and returns t; its buffer is reallocated, so old pointers to the data
    // are stale.
    EXPECT_EQ(String_cat2this(t.s, cd.s), t.s);
    EXPECT_EQ(t.text(), "12cd");
    EXPECT_NE(t.s->data, old);
    EXPECT_EQ(String_catascii2this(t.s, "!"), t.s);
    EXPECT_EQ(t.text(), "12cd!");
    EXPECT_EQ(t.s->length, 5);
    EXPECT_TRUE(t.padded());
    // A null target returns null and leaves cd unchanged.
    EXPECT_EQ(String_cat2this(nullptr, cd.s), nullptr);
    EXPECT_EQ(String_catascii2this(nullptr, "x"), nullptr);
    EXPECT_EQ(cd.text(), "cd");
}

TEST(XString, IndexAndCompare) {
    S s(String_from_cstring("a,b,c"));
    // Returns the first match at or after start; a negative start, a start at or past the end, or
    // no match gives -1.
    EXPECT_EQ(String_index_from(s.s, ',', 0), 1);
    EXPECT_EQ(String_index_from(s.s, ',', 2), 3);
    EXPECT_EQ(String_index_from(s.s, ',', 4), -1);
    EXPECT_EQ(String_index_from(s.s, 'a', 5), -1);
    EXPECT_EQ(String_index_from(s.s, 'a', 6), -1);
    EXPECT_EQ(String_index_from(s.s, 'a', -1), -1);
    EXPECT_EQ(String_index_from(nullptr, 'a', 0), -1);

    S upper(String_from_cstring("Hello")), lower(String_from_cstring("hello"));
    // These compare whole strings and return true or false; "Hell" fails against "Hello" because
    // the lengths differ.
    EXPECT_FALSE(String_compare_case_sensitive(upper.s, lower.s));
    EXPECT_TRUE(String_compare_case_insensitive(upper.s, lower.s));
    EXPECT_TRUE(String_compare_case_sensitive_ascii(upper.s, "Hello"));
    EXPECT_FALSE(String_compare_case_sensitive_ascii(upper.s, "Hell"));
    EXPECT_TRUE(String_compare_case_insensitive_ascii(lower.s, "HELLO"));
    EXPECT_FALSE(String_compare_case_insensitive_ascii(lower.s, "HELLO!"));
    // Any null operand compares as unequal.
    EXPECT_FALSE(String_compare_case_sensitive(upper.s, nullptr));
    EXPECT_FALSE(String_compare_case_insensitive_ascii(nullptr, "x"));
}

TEST(XString, Setters) {
    S s(String_from_cstring("abcd"));
    // Only the length changes; the buffer stays.
    String_set_length(s.s, 2);
    EXPECT_EQ(s.text(), "ab");
    uint8_t *mine = static_cast<uint8_t *>(calloc(8, 1));
    memcpy(mine, "zz", 2);
    uint8_t *old = s.s->data;
    // The old buffer is not freed here, so the test frees it, and S later frees mine.
    String_set_data(s.s, mine);
    EXPECT_EQ(s.text(), "zz");
    free(old);
    // Null targets are ignored.
    String_set_length(nullptr, 3);
    String_set_data(nullptr, nullptr);
}

}  // namespace
