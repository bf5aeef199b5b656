/*
 * Tests the argument helpers: ArgsToDList turning argv into a list of uArgument records with
 * classification flags, ProcessArgs sending switches to the handlers in a uSwitch table,
 * UnknownOptionWarnings suggesting corrections for unknown words, and SyntaxArgs printing help.
 * Each test builds its list through Words. It then checks the elements, runs ProcessArgs with a
 * Seen recorder while stdout is captured, or compares the returned warnings. The shared table has
 * a required -g with an argument, an optional -p with an argument, and -q, --help and -v, ended by
 * a row whose handler prints extra help.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/args.h"
#include "tests/common/printable.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Builds a list from words as a program would see them after argv[0].
struct Words {
    // argv[0] is a fixed "prog", so the first real word gets argc_id 1. The argv entries point
    // into the strings in text, which is filled before them and never resized, so they stay valid
    // while the list lives.
    explicit Words(std::vector<std::string> w) : text(std::move(w)) {
        argv.push_back(const_cast<char *>("prog"));
        for (auto &s : text) argv.push_back(&s[0]);
        lst = ArgsToDList(static_cast<int>(argv.size()), argv.data());
    }
    ~Words() { FreeDList(lst); }
    // Follows i links from the head and returns nullptr past the end, so a short list fails the
    // test instead of crashing it.
    uArgument *at(int i) const {
        DLElement *e = lst->head;
        while (e && i-- > 0) e = e->next;
        return e ? static_cast<uArgument *>(e->data) : nullptr;
    }
    std::vector<std::string> text;
    std::vector<char *> argv;
    DList *lst;
};

// The expected arg is the text after quotes are removed, and the five flags are the classification
// of that one word.
struct ClassCase {
    const char *word;
    const char *arg;
    bool is_switch, is_bool, is_string, is_num, is_id;
};

// Names each case by its readable word, so CTest lists it by content.
void PrintTo(const ClassCase &c, std::ostream *os) { *os << printable(c.word); }

class ArgsClassify : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ArgsClassify, Flags) {
    const ClassCase &c = GetParam();
    Words w({c.word});
    ASSERT_EQ(w.lst->size, 1);
    uArgument *a = w.at(0);
    EXPECT_STREQ(a->arg, c.arg);
    EXPECT_EQ(a->argc_id, 1);
    EXPECT_EQ(a->is_switch, c.is_switch);
    EXPECT_EQ(a->is_bool, c.is_bool);
    EXPECT_EQ(a->is_string, c.is_string);
    EXPECT_EQ(a->is_num, c.is_num);
    EXPECT_EQ(a->is_id, c.is_id);
}

// "-5" counts as a switch, not a number. Balanced quotes are stripped and make a string, even an
// empty one, while an unbalanced quote keeps its bytes. "0xZZ" and a word with a stray high byte
// are is_id only, while "0x1F", "0x" and "game.ini" are both is_num and is_id.
INSTANTIATE_TEST_SUITE_P(Words, ArgsClassify,
                         ::testing::Values(ClassCase{"-p", "-p", true, false, false, false, false},
                                           ClassCase{"-", "-", true, false, false, false, false},
                                           ClassCase{"-5", "-5", true, false, false, false, false},
                                           ClassCase{"'-x'", "-x", false, false, true, false, false},
                                           ClassCase{"TRUE", "TRUE", false, true, false, false, false},
                                           ClassCase{"No", "No", false, true, false, false, false},
                                           ClassCase{"'abc'", "abc", false, false, true, false, false},
                                           ClassCase{"\"a b\"", "a b", false, false, true, false, false},
                                           ClassCase{"\"\"", "", false, false, true, false, false},
                                           ClassCase{"'abc\"", "'abc\"", false, false, false, true, true},
                                           ClassCase{"\"", "\"", false, false, false, true, true},
                                           ClassCase{"0x1F", "0x1F", false, false, false, true, true},
                                           ClassCase{"0xZZ", "0xZZ", false, false, false, false, true},
                                           ClassCase{"0x1\xc3", "0x1\xc3", false, false, false, false, true},
                                           ClassCase{"0x", "0x", false, false, false, true, true},
                                           ClassCase{"game.ini", "game.ini", false, false, false, true, true}));

// Empty words are left out of the list but still count toward argc_id: "b" is argv[3], so it keeps
// 3 although it is the second element.
TEST(Args, EmptyWordsDroppedIndicesKept) {
    Words w({"-a", "", "b", ""});
    ASSERT_EQ(w.lst->size, 2);
    EXPECT_EQ(w.at(0)->argc_id, 1);
    EXPECT_STREQ(w.at(1)->arg, "b");
    EXPECT_EQ(w.at(1)->argc_id, 3);
    Words none({});
    EXPECT_EQ(none.lst->size, 0);
    FreeArgument(nullptr);
}

// What the handlers saw, in call order.
struct Seen {
    std::vector<std::string> calls;
    // record returns this, so a case can make every handler refuse its switch.
    bool accept = true;
};

// Logs "switch=follower", with "<null>" where a switch came with no following argument, as --help
// does.
bool record(void *data, uArgument *sw, uArgument *follower) {
    Seen *s = static_cast<Seen *>(data);
    s->calls.push_back(std::string(sw ? sw->arg : "<null>") + "=" + (follower ? follower->arg : "<null>"));
    return s->accept;
}

// The handler of the table's closing row; SyntaxArgs calls it after listing the switches.
bool describe(void *, uArgument *, uArgument *) {
    printf("Describes itself.\n");
    return true;
}

// As the cases show, the first flag means the switch takes an argument and the second that it is
// required. -q and -v have no handler: -q still consumes its argument, but nothing is recorded for
// either.
uSwitch table[] = {
    {"-g", true, true, "FILENAME", "Game file", record},  {"-p", true, false, "NUMBER", "Port", record},
    {"-q", true, false, nullptr, "Quiet level", nullptr}, {"--help", false, false, nullptr, "Show help", record},
    {"-v", false, false, nullptr, "Verbose", nullptr},    {nullptr, false, false, nullptr, nullptr, describe},
};

struct ProcessCase {
    std::vector<std::string> words;
    bool accept;  // what the handlers answer
    bool result;
    const char *output;
    std::vector<std::string> calls;
};

// The "_refused" suffix keeps cases with the same words but different handler answers under
// distinct names.
void PrintTo(const ProcessCase &c, std::ostream *os) { *os << printable(c.words) << (c.accept ? "" : "_refused"); }

class ArgsProcess : public ::testing::TestWithParam<ProcessCase> {};

TEST_P(ArgsProcess, Outcome) {
    const ProcessCase &c = GetParam();
    Words w(c.words);
    Seen seen;
    seen.accept = c.accept;
    // Only ProcessArgs runs while stdout is captured, so the whole output must equal the expected
    // message.
    CaptureStdout();
    bool ok = ProcessArgs(&seen, w.lst, table);
    EXPECT_EQ(GetCapturedStdout(), c.output);
    EXPECT_EQ(ok, c.result);
    EXPECT_EQ(seen.calls, c.calls);
}

// -g may be given twice. An unknown --bogus is skipped without failing. A list lacking -g fails,
// printing "missing" only in some cases. Handlers run as their words are met: "-g x -p" records -g
// before the failure, while "-p -5" fails at -p, because "-5" is a switch, before -g is reached. A
// refused -g prints a message, but a refused --help prints nothing.
INSTANTIATE_TEST_SUITE_P(
    Lines, ArgsProcess,
    ::testing::Values(ProcessCase{{"-g", "x.ini", "-p", "5"}, true, true, "", {"-g=x.ini", "-p=5"}},
                      ProcessCase{{"-v", "-g", "x.ini", "-v"}, true, true, "", {"-g=x.ini"}},
                      ProcessCase{{"-g", "a", "-g", "b"}, true, true, "", {"-g=a", "-g=b"}},
                      ProcessCase{{"--bogus", "-g", "x"}, true, true, "", {"-g=x"}},
                      ProcessCase{{"-q", "3", "-g", "x"}, true, true, "", {"-g=x"}},
                      // The argument word is never looked at as a word of its own.
                      ProcessCase{{"-g", "true", "-p", "'0x'"}, true, true, "", {"-g=true", "-p=0x"}},
                      ProcessCase{{}, true, false, "", {}}, ProcessCase{{"x.ini"}, true, false, "", {}},
                      ProcessCase{{"-v"}, true, false, "", {}},
                      ProcessCase{{"-v", "-v"}, true, false, "Required parameter -g missing\n", {}},
                      ProcessCase{{"-G", "x"}, true, false, "", {}},
                      ProcessCase{{"-G", "-v"}, true, false, "Required parameter -g missing\n", {}},
                      ProcessCase{{"-g"}, true, false, "-g requires an argument\n", {}},
                      ProcessCase{{"-g", "x", "-p"}, true, false, "-p requires an argument\n", {"-g=x"}},
                      ProcessCase{{"-p", "-5", "-g", "x"}, true, false, "-p requires an argument\n", {}},
                      ProcessCase{{"-p", "-x"}, true, false, "-p requires an argument\n", {}},
                      ProcessCase{{"-g", "x", "stray", "-p", "1"}, true, false, "", {"-g=x"}},
                      ProcessCase{
                          {"-g", "x"}, false, false, "-g requires an valid argument (or its already set)\n", {"-g=x"}},
                      ProcessCase{{"--help", "-g", "x"}, false, false, "", {"--help=<null>"}},
                      ProcessCase{{"-g=x"}, true, false, "", {}}));

struct WarnCase {
    std::vector<std::string> words;
    std::vector<std::string> warnings;
};

void PrintTo(const WarnCase &c, std::ostream *os) { *os << printable(c.words); }

class ArgsUnknownWords : public ::testing::TestWithParam<WarnCase> {};

// The warnings are returned, not printed, so captured stdout must stay empty.
TEST_P(ArgsUnknownWords, Warnings) {
    const WarnCase &c = GetParam();
    Words w(c.words);
    CaptureStdout();
    EXPECT_EQ(UnknownOptionWarnings(w.lst, table), c.warnings);
    EXPECT_EQ(GetCapturedStdout(), "");
}

// Known switches and their arguments give no warning. A glued value, with or without "=", gets a
// suggestion to split it, and a wrong letter case gets the right spelling. A value given to a
// switch that takes none is named as such.
INSTANTIATE_TEST_SUITE_P(
    Lines, ArgsUnknownWords,
    ::testing::Values(
        WarnCase{{"-g", "x.ini", "-p", "5", "--help", "-v", "-q", "3"}, {}}, WarnCase{{}, {}},
        WarnCase{{"-x"}, {"'-x' is not an option and is ignored\n"}},
        WarnCase{{"-", "--"}, {"'-' is not an option and is ignored\n", "'--' is not an option and is ignored\n"}},
        // Quotes make a word an argument, not an option.
        WarnCase{{"'-x'", "stray"}, {}},
        WarnCase{{"-p42010", "-g", "x"}, {"'-p42010' is not an option; write -p 42010\n"}},
        WarnCase{{"-p=5"}, {"'-p=5' is not an option; write -p 5\n"}},
        WarnCase{{"-gdemo.ini"}, {"'-gdemo.ini' is not an option; write -g demo.ini\n"}},
        WarnCase{{"-p="}, {"'-p=' is not an option and is ignored\n"}},
        // Only short options take a value glued on without "=".
        WarnCase{{"--helpme"}, {"'--helpme' is not an option and is ignored\n"}},
        WarnCase{{"--help=yes"}, {"'--help=yes' is not an option; --help takes no value\n"}},
        WarnCase{{"-v=1"}, {"'-v=1' is not an option; -v takes no value\n"}},
        WarnCase{{"--HELP", "-V"}, {"'--HELP' is not an option; write --help\n", "'-V' is not an option; write -v\n"}},
        WarnCase{{"-G", "x"}, {"'-G' is not an option; write -g\n"}},
        // An option's argument is skipped, but a switch after an option that
        // needs one is a word of its own, as the parser sees it.
        WarnCase{{"-g", "-x"}, {"'-x' is not an option and is ignored\n"}},
        WarnCase{{"-q", "-y", "-g", "x"}, {"'-y' is not an option and is ignored\n"}},
        WarnCase{{"-g", "x", "--bogus", "stray", "-v", "-y"},
                 {"'--bogus' is not an option and is ignored\n", "'-y' is not an option and is ignored\n"}}));

// "-ab=1" matches the longer -ab rather than -a, while "-abc" is split as -a bc. A long option
// matches only as the whole name before "=", so "--allow=y" gets no suggestion. A null list or a
// null table gives no warnings.
TEST(Args, UnknownWordsLongestGluedOptionWins) {
    uSwitch glued[] = {{"-a", true, false, "X", "a", nullptr},
                       {"-ab", true, false, "X", "ab", nullptr},
                       {"--all", true, false, "X", "all", nullptr},
                       {nullptr, false, false, nullptr, nullptr, nullptr}};
    Words w({"-ab=1", "-abc", "--all=x", "--allow=y"});
    std::vector<std::string> expected = {
        "'-ab=1' is not an option; write -ab 1\n", "'-abc' is not an option; write -a bc\n",
        "'--all=x' is not an option; write --all x\n", "'--allow=y' is not an option and is ignored\n"};
    EXPECT_EQ(UnknownOptionWarnings(w.lst, glued), expected);
    EXPECT_TRUE(UnknownOptionWarnings(nullptr, glued).empty());
    EXPECT_TRUE(UnknownOptionWarnings(w.lst, nullptr).empty());
}

TEST(Args, HelpColumns) {
    Seen seen;
    CaptureStdout();
    SyntaxArgs(&seen, "/usr/local/bin/tickboard_server", table);
    std::string out = GetCapturedStdout();
    // Longest entry "-g FILENAME" is 11 characters: help starts in column 14.
    EXPECT_EQ(out,
              "\ntickboard_server [OPTIONS]\n\nWhere options are;\n\n"
              "-g FILENAME   Game file\n"
              "-p NUMBER     Port\n"
              "-q            Quiet level\n"
              "--help        Show help\n"
              "-v            Verbose\n"
              "\nDescribes itself.\n");
    // Printing help calls no switch handler, only the closing row's describe.
    EXPECT_TRUE(seen.calls.empty());
}

// Here the longest entry, "-p NUMBER", is 9 characters, so help text starts in column 12.
TEST(Args, HelpProgramNameAndShortTable) {
    uSwitch small[] = {{"-p", true, false, "NUMBER", "Port", nullptr},
                       {"--help", false, false, nullptr, "Show help", nullptr},
                       {nullptr, false, false, nullptr, nullptr, nullptr}};
    struct {
        const char *name;
        const char *shown;
    } names[] = {{"C:\\games\\client.exe", "client.exe"}, {"plain", "plain"}, {"/prog", "/prog"}, {"a/b\\c", "c"}};
    for (auto &n : names) {
        CaptureStdout();
        SyntaxArgs(nullptr, n.name, small);
        EXPECT_EQ(GetCapturedStdout(), std::string("\n") + n.shown +
                                           " [OPTIONS]\n\nWhere options are;\n\n"
                                           "-p NUMBER   Port\n"
                                           "--help      Show help\n\n");
    }
    // A table holding only its closing row prints the header and blank lines; that row has no
    // handler, so nothing follows.
    uSwitch empty[] = {{nullptr, false, false, nullptr, nullptr, nullptr}};
    CaptureStdout();
    SyntaxArgs(nullptr, "p", empty);
    EXPECT_EQ(GetCapturedStdout(), "\np [OPTIONS]\n\nWhere options are;\n\n\n");
}

}  // namespace
