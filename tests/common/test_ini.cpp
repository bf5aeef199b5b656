/*
 * Tests for the INI reader and writer in common/ini.h, which parses text into an INIFILE that
 * holds groups, items and comments in DList chains. Doc loads a text through load_text and unloads
 * it on scope exit. Parameterized suites cover line-end forms, item-line parsing and number forms.
 * The plain tests look into lstGroups, lstItems, lstComments and lstTrailing to check structure,
 * duplicates and where comments go. They compare the text written by saved() or INI_save against
 * exact expected output.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ini.h"
#include "tests/common/ini_test_util.h"
#include "tests/common/printable.h"

namespace {

struct Doc {
    explicit Doc(const std::string &text) : f(load_text(text)) {}
    ~Doc() { INI_unload(f); }
    std::string get(const char *g, const char *i) const {
        const char *v = INI_get(f, g, i);
        // A null from INI_get becomes the marker "<absent>", the same string ValueCase uses for
        // lookups that must find nothing.
        return v ? v : "<absent>";
    }
    INIFILE *f;
};

struct LineEndCase {
    const char *name;
    std::string text;
};

// Names each case in failure output by its label instead of text full of control characters.
void PrintTo(const LineEndCase &c, std::ostream *os) { *os << c.name; }

class IniLineEnds : public ::testing::TestWithParam<LineEndCase> {};

// Every form encodes the same two groups, so all must give identical lookups and counts. The forms
// are LF, CRLF, lone CR, no final line end, mixed ends with empty lines, and lines holding only
// spaces and tabs.
TEST_P(IniLineEnds, ReadAlike) {
    Doc d(GetParam().text);
    EXPECT_EQ(d.get("g", "a"), "1");
    EXPECT_EQ(d.get("g", "b"), "2");
    EXPECT_EQ(d.get("h", "c"), "3");
    EXPECT_EQ(INI_section_item_count(d.f, "g"), 2);
    EXPECT_EQ(INI_section_item_count(d.f, "h"), 1);
}

// The lambda turns each case's name into the test-name suffix, so failures read as ReadAlike/CRLF
// and so on.
INSTANTIATE_TEST_SUITE_P(Forms, IniLineEnds,
                         ::testing::Values(LineEndCase{"LF", "[g]\na=1\nb=2\n[h]\nc=3\n"},
                                           LineEndCase{"CRLF", "[g]\r\na=1\r\nb=2\r\n[h]\r\nc=3\r\n"},
                                           LineEndCase{"CR", "[g]\ra=1\rb=2\r[h]\rc=3\r"},
                                           LineEndCase{"NoFinalEnd", "[g]\na=1\nb=2\n[h]\nc=3"},
                                           LineEndCase{"Mixed", "[g]\r\n\r\na=1\r\rb=2\n\n[h]\r\nc=3"},
                                           LineEndCase{"BlankLines", "[g]\n \t \na=1\n\t\nb=2\n\n[h]\n   \nc=3\n"}),
                         [](const ::testing::TestParamInfo<LineEndCase> &i) { return std::string(i.param.name); });

struct ValueCase {
    const char *line;   // an item line in group [g]
    const char *name;   // looked up
    const char *value;  // expected, or "<absent>"
};

// Shows each case by its item line in failure output.
void PrintTo(const ValueCase &c, std::ostream *os) { *os << printable(c.line); }

class IniValues : public ::testing::TestWithParam<ValueCase> {};

// Each line is parsed as the only item of group [g].
TEST_P(IniValues, Parsed) {
    const ValueCase &c = GetParam();
    Doc d(std::string("[g]\n") + c.line + "\n");
    EXPECT_EQ(d.get("g", c.name), c.value) << "line: " << c.line;
}

// An unquoted, unescaped # starts a comment; quotes and the escaping backslash stay in the value.
// The split is at the first '=' not escaped by a backslash, so "q=r" = v gives the name "q and the
// value r" = v. Names and values are trimmed, names match without regard to case, and an empty
// value or name reads as absent.
INSTANTIATE_TEST_SUITE_P(
    Lines, IniValues,
    ::testing::Values(ValueCase{"a = 1 # note", "a", "1"}, ValueCase{"a = \"x # y\" # z", "a", "\"x # y\""},
                      ValueCase{"a = 'x # y'", "a", "'x # y'"}, ValueCase{"a = x \\# y # z", "a", "x \\# y"},
                      ValueCase{"k = a=b", "k", "a=b"},
                      ValueCase{"\"q=r\" = v", "\"q", "r\" = v"},  // quotes do not protect "="
                      ValueCase{"q\\=r = v", "q\\=r", "v"},        // a backslash does
                      ValueCase{"  spaced name  =   padded value \t ", "spaced name", "padded value"},
                      ValueCase{"name =", "name", "<absent>"}, ValueCase{"lonely", "lonely", "<absent>"},
                      ValueCase{"x # y = 2", "x", "<absent>"}, ValueCase{"Timer_Count = 3", "timer_count", "3"},
                      ValueCase{"t = \xc3\xa9t\xc3\xa9", "t", "\xc3\xa9t\xc3\xa9"}, ValueCase{"= 5", "", "<absent>"}));

// Each case puts the line first, followed by a second item with the same name and its own comment,
// so a correct answer proves the first item's comment is returned. The group is asked for as "G",
// so this lookup ignores case. Expected comments run from # to the line end with trailing spaces
// trimmed; an escaped \# gives none.
TEST(Ini, LineCommentsAreSeenButNotSaved) {
    struct Case {
        const char *line;     // an item line in group [g], the first of two items
        const char *name;     // looked up
        const char *comment;  // expected line comment, or null
    };
    const Case cases[] = {
        {"a = 1 # note  ", "a", "# note"},
        {"colour = #FF0000", "colour", "#FF0000"},
        {"a = \"x # y\" #z", "a", "#z"},
        {"a = x \\# y", "a", nullptr},
        {"x # y = 2", "x", "# y = 2"},
        {"a = 1", "a", nullptr},
    };
    for (const Case &c : cases) {
        INIFILE *f = load_text(std::string("[g]\n") + c.line + "\n" + c.name + " = 2 # second\n");
        const char *got = INI_get_line_comment(f, "G", c.name);
        if (c.comment == nullptr)
            EXPECT_EQ(got, nullptr) << c.line;
        else
            EXPECT_STREQ(got, c.comment) << c.line;
        INI_unload(f);
    }
    // A null document gives null.
    EXPECT_EQ(INI_get_line_comment(nullptr, "g", "a"), nullptr);

    // The comment belongs to the line; a save writes the value alone.
    INIFILE *f = load_text("[g]\na = 1 # note\n");
    EXPECT_EQ(INI_get_line_comment(f, "g", "missing"), nullptr);
    EXPECT_EQ(INI_get_line_comment(f, "h", "a"), nullptr);
    // Saving shows the line comment is dropped and a blank line closes the group.
    TempDir tmp{"tbini"};
    std::string p = tmp.file("out.ini");
    ASSERT_EQ(INI_save(p.c_str(), f), 0);
    EXPECT_EQ(read_file(p), "[g]\na = 1\n\n");
    INI_unload(f);
}

TEST(Ini, NulEndsLineText) {
    // The buffer holds an embedded NUL, and sizeof text - 1 passes every byte but the final
    // terminator. Text after the NUL up to the line end must be ignored, while the next line still
    // parses.
    const char text[] = "[g]\na = 1\0junk = 9\nb = 2\n";
    INIFILE *f = INI_loadbuff(text, sizeof text - 1);
    EXPECT_STREQ(INI_get(f, "g", "a"), "1");
    EXPECT_EQ(INI_get(f, "g", "junk"), nullptr);
    EXPECT_STREQ(INI_get(f, "g", "b"), "2");
    INI_unload(f);
}

TEST(Ini, GroupNamesKeepBracketsAndSpaces) {
    // Group names match as written between the brackets, spaces included, without regard to case,
    // and the stored names keep the brackets. A line starting with [ but lacking ] is not a
    // header; it becomes a valueless item of [ g ], which is why that group counts three items.
    Doc d("[Game]\nTimer_Count = 3\n[ g ]\nx = 1\n[broken\ny = 2\n");
    EXPECT_EQ(d.get("game", "TIMER_COUNT"), "3");
    EXPECT_EQ(d.get("g", "x"), "<absent>");
    EXPECT_EQ(d.get(" g ", "x"), "1");
    // "[broken" is an item of the group before it.
    EXPECT_EQ(d.get(" g ", "[broken"), "<absent>");
    EXPECT_EQ(INI_section_item_count(d.f, " g "), 3);  // x, [broken, y
    ASSERT_EQ(d.f->lstGroups->size, 2);
    EXPECT_STREQ(static_cast<uINIGroup *>(d.f->lstGroups->head->data)->name, "[Game]");
}

TEST(Ini, LinesBeforeFirstHeaderDropped) {
    // Items before the first header are lost, but a comment there attaches to the first group's
    // lstComments.
    Doc d("orphan = 1\n# early\n[g]\na = 1\n");
    EXPECT_EQ(d.get("g", "orphan"), "<absent>");
    ASSERT_EQ(d.f->lstGroups->size, 1);
    uINIGroup *g = static_cast<uINIGroup *>(d.f->lstGroups->head->data);
    ASSERT_NE(g->lstComments, nullptr);
    ASSERT_EQ(g->lstComments->size, 1);
    EXPECT_STREQ(static_cast<char *>(g->lstComments->head->data), "# early");
}

TEST(Ini, ByteOrderMarkIsSkippedAndRemembered) {
    // The mark is skipped for parsing and recorded in bom, and INI_has_group matches without
    // regard to case.
    Doc d("\xEF\xBB\xBF[g]\na = 1\n[h]\nb = 2\n");
    EXPECT_EQ(d.get("g", "a"), "1");
    EXPECT_EQ(d.get("h", "b"), "2");
    EXPECT_EQ(d.f->lstGroups->size, 2);
    EXPECT_TRUE(d.f->bom);
    EXPECT_TRUE(INI_has_group(d.f, "G"));
    EXPECT_FALSE(INI_has_group(d.f, "x"));
    // Only a mark at the very start counts.
    Doc late("\n\xEF\xBB\xBF[g]\na = 1\n");
    EXPECT_FALSE(late.f->bom);
    EXPECT_EQ(late.get("g", "a"), "<absent>");
}

TEST(Ini, DuplicateGroupsFirstWins) {
    // Both [g] groups are kept, but lookups and updates see only the first. The new b therefore
    // goes into the first group, although the second already holds b = 2.
    Doc d("[g]\na = 1\n[g]\na = 9\nb = 2\n");
    EXPECT_EQ(d.f->lstGroups->size, 2);
    EXPECT_EQ(d.get("g", "a"), "1");
    EXPECT_EQ(d.get("g", "b"), "<absent>");
    INI_UpdateItem(d.f, "g", "b", "5");
    uINIGroup *first = static_cast<uINIGroup *>(d.f->lstGroups->head->data);
    uINIGroup *second = static_cast<uINIGroup *>(d.f->lstGroups->tail->data);
    EXPECT_EQ(first->lstItems->size, 2);
    EXPECT_EQ(second->lstItems->size, 2);
    EXPECT_STREQ(static_cast<uINIItem *>(first->lstItems->tail->data)->value, "5");
    EXPECT_STREQ(static_cast<uINIItem *>(second->lstItems->tail->data)->value, "2");
}

TEST(Ini, DuplicateItemsFirstWins) {
    // Item names compare without regard to case, so a and A collide; the update changes only the
    // first and leaves A = 2 in place.
    Doc d("[g]\na = 1\nA = 2\n");
    EXPECT_EQ(d.get("g", "a"), "1");
    INI_UpdateItem(d.f, "G", "a", "7");
    EXPECT_EQ(d.get("g", "A"), "7");
    uINIGroup *g = static_cast<uINIGroup *>(d.f->lstGroups->head->data);
    EXPECT_STREQ(static_cast<uINIItem *>(g->lstItems->tail->data)->value, "2");
}

TEST(Ini, LongLinesReadWhole) {
    // A 6000-character comment line and a 10002-character quoted value with # inside it must come
    // back whole. The comment line above long attaches to that item's lstComments.
    std::string value(10000, 'v');
    value[5000] = '#';  // inside quotes below, so it stays
    std::string quoted = "\"" + value + "\"";
    std::string comment = "#" + std::string(6000, 'c');
    Doc d("[g]\n" + comment + "\nlong = " + quoted + "\nafter = 1\n");
    EXPECT_EQ(d.get("g", "long"), quoted);
    EXPECT_EQ(d.get("g", "after"), "1");
    uINIGroup *g = static_cast<uINIGroup *>(d.f->lstGroups->head->data);
    uINIItem *item = static_cast<uINIItem *>(g->lstItems->head->data);
    ASSERT_NE(item->lstComments, nullptr);
    EXPECT_EQ(static_cast<char *>(item->lstComments->head->data), comment);
}

struct NumberCase {
    const char *value;
    uint32_t unumber;  // over the full unsigned range
    int32_t number;    // over the full signed range
};

void PrintTo(const NumberCase &c, std::ostream *os) { *os << printable(c.value); }

class IniNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(IniNumbers, Forms) {
    const NumberCase &c = GetParam();
    // The same text goes through the unsigned and signed getters with full-range limits and a
    // default of 77, so clamping cannot hide the parse.
    Doc d(std::string("[g]\nn = ") + c.value + "\n");
    EXPECT_EQ(INI_get_unumber(d.f, "g", "n", 0, UINT32_MAX, 77), c.unumber) << c.value;
    EXPECT_EQ(INI_get_number(d.f, "g", "n", INT32_MIN, INT32_MAX, 77), c.number) << c.value;
}

// From these expectations: 0x makes hex, but 0X1F reads as 0. A leading 0 stays decimal, so 010 is
// 10. Parsing stops at the first non-digit, so 12abc is 12. Text with no digits gives 0, not the
// default. -5 becomes 4294967291 unsigned. Any value beyond 32 bits saturates at 4294967295, which
// the signed getter returns as -1.
INSTANTIATE_TEST_SUITE_P(
    Values, IniNumbers,
    ::testing::Values(NumberCase{"0x1F", 31, 31}, NumberCase{"0X1F", 0, 0}, NumberCase{"010", 10, 10},
                      NumberCase{"-5", 4294967291u, -5}, NumberCase{"abc", 0, 0}, NumberCase{"12abc", 12, 12},
                      NumberCase{"0xff0000", 0xff0000u, 0xff0000}, NumberCase{"4294967295", 4294967295u, -1},
                      NumberCase{"4294967296", 4294967295u, -1}, NumberCase{"99999999999999999999999", 4294967295u, -1},
                      NumberCase{"0x100000000", 4294967295u, -1}, NumberCase{"-4294967296", 4294967295u, -1},
                      NumberCase{"+7", 7, 7}));

TEST(Ini, NumbersClampAndDefault) {
    Doc d("[g]\nn = 50\nneg = -5\nempty =\n");
    // 50 clamped to [60,100] gives 60, and to [0,40] gives 40. When min exceeds max, max wins,
    // giving 20.
    EXPECT_EQ(INI_get_unumber(d.f, "g", "n", 60, 100, 1), 60u);
    EXPECT_EQ(INI_get_unumber(d.f, "g", "n", 0, 40, 1), 40u);
    EXPECT_EQ(INI_get_unumber(d.f, "g", "n", 80, 20, 1), 20u);       // min above max: max
    // The unsigned getter sees -5 as 4294967291, so it clamps to 1000. The signed one clamps -5 to
    // -3, or keeps it within [-10,10].
    EXPECT_EQ(INI_get_unumber(d.f, "g", "neg", 0, 1000, 1), 1000u);  // unsigned compare
    EXPECT_EQ(INI_get_number(d.f, "g", "neg", -3, 10, 1), -3);
    EXPECT_EQ(INI_get_number(d.f, "g", "neg", -10, 10, 1), -5);
    // Absent values give the default unclamped.
    EXPECT_EQ(INI_get_unumber(d.f, "g", "missing", 0, 10, 500), 500u);
    // An empty value counts as absent, as do a missing group and a null document.
    EXPECT_EQ(INI_get_unumber(d.f, "g", "empty", 0, 10, 500), 500u);
    EXPECT_EQ(INI_get_number(d.f, "nogroup", "n", 0, 10, -9), -9);
    EXPECT_EQ(INI_get_unumber(nullptr, "g", "n", 0, 10, 42), 42u);
    EXPECT_EQ(INI_get_number(nullptr, "g", "n", 0, 10, 42), 42);
}

TEST(Ini, BooleansAndStrings) {
    // YES and True read as true, while 1 and on read as false even when the default is true. An
    // empty or missing item gives the default.
    Doc d("[g]\na = YES\nb = True\nc = 1\nd = on\ne =\n");
    struct {
        const char *item;
        bool def;
        bool expected;
    } cases[] = {{"a", false, true}, {"b", false, true},  {"c", true, false}, {"d", true, false},
                 {"e", true, true},  {"e", false, false}, {"zz", true, true}};
    for (auto &c : cases) EXPECT_EQ(INI_get_bool(d.f, "g", c.item, c.def), c.expected) << c.item;
    EXPECT_TRUE(INI_get_bool(nullptr, "g", "a", true));

    // INI_get_string returns a heap copy that the caller frees. When the value is absent it
    // returns a copy of the default, or null when the default is null.
    char *s = INI_get_string(d.f, "g", "a", "def");
    EXPECT_STREQ(s, "YES");
    EXPECT_NE(s, INI_get(d.f, "g", "a"));  // a copy
    free(s);
    s = INI_get_string(d.f, "g", "e", "def");
    EXPECT_STREQ(s, "def");
    free(s);
    EXPECT_EQ(INI_get_string(d.f, "g", "e", nullptr), nullptr);
    s = INI_get_string(nullptr, "g", "a", "dflt");
    EXPECT_STREQ(s, "dflt");
    free(s);
    // INI_getcopy copies the value, or returns null for an empty item or a missing group.
    s = INI_getcopy(d.f, "g", "b");
    EXPECT_STREQ(s, "True");
    free(s);
    EXPECT_EQ(INI_getcopy(d.f, "g", "e"), nullptr);
    EXPECT_EQ(INI_getcopy(d.f, "x", "b"), nullptr);
}

TEST(Ini, ItemCount) {
    std::string text = "[big]\n";
    for (int i = 0; i < 0xF001; i++) text += "k" + std::to_string(i) + "=1\n";
    text += "[small]\na=1\n";
    Doc d(text);
    EXPECT_EQ(INI_section_item_count(d.f, "big"), 65535);
    // Counting matches the group name without regard to case, and a missing group counts 0.
    EXPECT_EQ(INI_section_item_count(d.f, "SMALL"), 1);
    EXPECT_EQ(INI_section_item_count(d.f, "missing"), 0);
}

TEST(Ini, UpdateItemAddsAndReplaces) {
    // INI_EmptyINF starts with no groups. INI_UpdateItem creates the group and item when needed
    // and replaces an existing value. A null value adds an item that reads as absent but still
    // counts. A group it creates gets a bracketed name and no comment list, and INI_unload accepts
    // null.
    INIFILE *f = INI_EmptyINF();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->lstGroups->size, 0);
    INI_UpdateItem(f, "g", "k", "v");
    EXPECT_STREQ(INI_get(f, "g", "k"), "v");
    INI_UpdateItem(f, "g", "k", "w");
    INI_UpdateItem(f, "g", "n", nullptr);
    INI_UpdateItem(f, "h", "x", "1");
    EXPECT_STREQ(INI_get(f, "g", "k"), "w");
    EXPECT_EQ(INI_get(f, "g", "n"), nullptr);
    EXPECT_EQ(INI_section_item_count(f, "g"), 2);
    uINIGroup *h = static_cast<uINIGroup *>(f->lstGroups->tail->data);
    EXPECT_STREQ(h->name, "[h]");
    EXPECT_EQ(h->lstComments, nullptr);
    INI_unload(f);
    INI_unload(nullptr);
}

TEST(Ini, NullBufferAndMissingFile) {
    // A null buffer yields an empty document whatever length is passed. INI_load returns null for
    // a null path or one that cannot be opened.
    INIFILE *f = INI_loadbuff(nullptr, 10);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->lstGroups->size, 0);
    INI_unload(f);
    EXPECT_EQ(INI_load(nullptr), nullptr);
    EXPECT_EQ(INI_load("no-such-folder-here/none.ini"), nullptr);
}

class IniFiles : public TempDirTest {};

TEST_F(IniFiles, LoadFromPathAndStream) {
    std::string p = path("game.ini");
    // The file has CRLF ends and no final line end.
    write_file(p, "[g]\r\na = 1\r\nb = 2");
    INIFILE *f = INI_load(p.c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(INI_get(f, "g", "b"), "2");
    INI_unload(f);

    // From the stream's position on; the position is put back.
    FILE *fp = fopen(p.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(fseek(fp, 0, SEEK_SET), 0);
    f = INI_load_filepointer(fp);
    EXPECT_EQ(ftell(fp), 0);
    EXPECT_STREQ(INI_get(f, "g", "a"), "1");
    INI_unload(f);
    ASSERT_EQ(fseek(fp, 5, SEEK_SET), 0);  // past the header
    // Starting at byte 5 skips exactly "[g]\r\n", so the items have no header and are dropped.
    f = INI_load_filepointer(fp);
    EXPECT_EQ(ftell(fp), 5);
    EXPECT_EQ(f->lstGroups->size, 0);
    INI_unload(f);
    fclose(fp);

    // An empty file loads as a document with no groups, not as null.
    write_file(p, "");
    f = INI_load(p.c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->lstGroups->size, 0);
    INI_unload(f);
}

TEST_F(IniFiles, SavedFormKeepsComments) {
    // Saving writes items as name = value, ends each group with a blank line and puts closing
    // comments after it. Comment lines lose leading spaces but keep trailing ones, inline comments
    // are lost, and empty groups still get their header and blank line.
    INIFILE *f = load_text("#c1\n[g]\n#c2\na=1\n#tail\n");
    EXPECT_EQ(saved(f), "#c1\n[g]\n#c2\na = 1\n\n#tail\n");
    INI_unload(f);

    f = load_text("# top  \n[one]\nx=\n  # about y\ny = \"q # r\"  # gone\n[two]\n[three]\nz=3\n");
    EXPECT_EQ(saved(f), "# top  \n[one]\nx = \n# about y\ny = \"q # r\"\n\n[two]\n\n[three]\nz = 3\n\n");
    INI_unload(f);
}

TEST_F(IniFiles, ClosingCommentsStayAtTheEnd) {
    struct Case {
        const char *text;
        const char *saved;
    };
    // Comments after the last item are written after the final group's blank line. Blank lines
    // between them are dropped, and CR LF becomes LF. Each case is loaded and saved twice to show
    // the saved form stays the same.
    const Case cases[] = {
        // After the last item, with blank lines, CR LF, no last line end.
        {"[g]\na=1\n# one\n\n  # two  \n", "[g]\na = 1\n\n# one\n# two  \n"},
        {"[g]\r\na=1\r\n# one\r\n# two", "[g]\na = 1\n\n# one\n# two\n"},
        // After an empty last group; in a document with no group at all.
        {"[g]\na=1\n[h]\n# end\n", "[g]\na = 1\n\n[h]\n\n# end\n"},
        {"# only\n# comments\n", "# only\n# comments\n"},
        // Comments before a later group stay with that group.
        {"[g]\na=1\n# about h\n[h]\nb=2\n# end\n", "[g]\na = 1\n\n# about h\n[h]\nb = 2\n\n# end\n"},
    };
    for (const Case &c : cases) {
        INIFILE *f = load_text(c.text);
        std::string once = saved(f);
        EXPECT_EQ(once, c.saved) << c.text;
        INI_unload(f);
        // Saved text read again saves alike.
        f = load_text(once);
        EXPECT_EQ(saved(f), once) << c.text;
        INI_unload(f);
    }

    // Values changed or added, in the last group or a new one, go before the
    // closing comments.
    INIFILE *f = load_text("[g]\na=1\n# end\n");
    ASSERT_NE(f->lstTrailing, nullptr);
    EXPECT_EQ(f->lstTrailing->size, 1);
    EXPECT_STREQ(INI_get(f, "g", "a"), "1");
    INI_UpdateItem(f, "g", "a", "2");
    INI_UpdateItem(f, "g", "b", "3");
    INI_UpdateItem(f, "new", "c", "4");
    EXPECT_EQ(saved(f), "[g]\na = 2\nb = 3\n\n[new]\nc = 4\n\n# end\n");
    INI_unload(f);

    // With no comments after the last item, lstTrailing stays null.
    f = load_text("[g]\na=1\n");
    EXPECT_EQ(f->lstTrailing, nullptr);
    INI_unload(f);
}

TEST_F(IniFiles, ManyClosingCommentsAreAllKept) {
    std::string text = "[g]\na=1\n";
    std::string tail;
    // All 20000 closing comment lines must survive the save, in order.
    for (int i = 0; i < 20000; i++) tail += "# line " + std::to_string(i) + "\n";
    INIFILE *f = load_text(text + tail);
    EXPECT_EQ(saved(f), "[g]\na = 1\n\n" + tail);
    INI_unload(f);
}

TEST_F(IniFiles, SaveOfUpdatedEmptyDocument) {
    INIFILE *f = INI_EmptyINF();
    INI_UpdateItem(f, "g", "k", "v");
    EXPECT_EQ(saved(f), "[g]\nk = v\n\n");
    INI_unload(f);
}

TEST_F(IniFiles, SaveReadBackRoundTrip) {
    // Quoted # and backslashes in values must survive a save and a reload.
    std::string text = "# head\n[Game]\n# c\nName = \"A # B\"\nPath = C:\\dir\\x\n\n[Other]\nv = a=b\n\n";
    INIFILE *f = load_text(text);
    std::string once = saved(f);
    INI_unload(f);
    f = load_text(once);
    EXPECT_EQ(saved(f), once);
    EXPECT_STREQ(INI_get(f, "game", "path"), "C:\\dir\\x");
    EXPECT_STREQ(INI_get(f, "other", "v"), "a=b");
    INI_unload(f);
}

}  // namespace
