// Mistakes in the game file: each typed reader gives what the loader always
// read and names a value not of its key's form in one warning; counts that
// do not match the sections and names no command can reach are named too.
#include <cinttypes>
#include <functional>
#include <string>

#include "common/ini.h"
#include "render_fixture.h"
#include "server/game_document.h"
#include "server/game_warnings.h"
#include "server/items.h"
#include "server/loader.h"
#include "tests/support/test_support.h"

namespace {

// "k = <value>" in section [g] of a fresh document, the reader's result and
// what it logged.
// The warnings name the game document's file: the readers' document is one.
std::string reader_file(void) { return ::testing::TempDir() + "tickboard-warnings.ini"; }

template <typename T>
T read_logged(const std::string &value, const std::function<T(INIFILE *)> &reader, std::string *log) {
    // Each call writes a fresh file holding only "[g]" and "k = value", opens it as the game
    // document and hands config_ini to the reader, so the reader sees just that one key. Stderr is
    // captured only around the reader, so anything the open or the release prints stays out of the
    // log. The document is released and the file removed before returning, so the next case starts
    // clean.
    std::string text = "[g]\nk = " + value + "\n";
    EXPECT_TRUE(write_file(reader_file(), text));
    EXPECT_TRUE(open_game_document(reader_file().c_str()));
    ::testing::internal::CaptureStderr();
    // The reader is given config_ini, which the test relies on being the document that
    // open_game_document just opened.
    T got = reader(config_ini);
    *log = ::testing::internal::GetCapturedStderr();
    release_game_document();
    remove(reader_file().c_str());
    return got;
}

// The warning for `k = value` in [g], or "" when none is expected.
std::string warning(const char *value, const char *what, const char *used) {
    // A null `what` means no warning is expected, so the captured log must be empty.
    if (what == nullptr) return "";
    // For example, warning("big", "is not a number from 8 to 256", "8") gives "Warning:
    // <TempDir>tickboard-warnings.ini: [g] k = big is not a number from 8 to 256; using 8 instead"
    // and a newline.
    return "Warning: " + reader_file() + ": [g] k = " + value + " " + what + "; using " + used + " instead\n";
}

using GameWarnings = ShowTest;

TEST_F(GameWarnings, NumbersAndColours) {
    struct Case {
        const char *value;
        uint32_t got;
        const char *what;  // null: no warning
        const char *used;
    };
    const char *size = "is not a number from 8 to 256";
    // Range 8 to 256 with default 12. An empty value or a comment counts as absent and gives the
    // default silently. Past the range, the result is clamped ("300" gives 256). A digit prefix
    // before junk is kept ("12x" gives 12). Junk with no digits gives the lower bound 8. "-5" and
    // an overflowing number end at 256. An upper-case "0X" is not taken as hexadecimal.
    const Case sizes[] = {
        {"12", 12, nullptr, ""},      {"0x10", 16, nullptr, ""},
        {"8", 8, nullptr, ""},        {"256", 256, nullptr, ""},
        {"", 12, nullptr, ""},         // empty: absent, the default
        {"# later", 12, nullptr, ""},  // a comment: absent
        {"big", 8, size, "8"},        {"12x", 12, size, "12"},
        {"300", 256, size, "256"},    {"-5", 256, size, "256"},
        {"+12", 12, size, "12"},      {"0X10", 8, size, "8"},
        {"0x", 8, size, "8"},         {"99999999999999999999999", 256, size, "256"},
        {"#20", 12, size, "12"},
    };
    for (const Case &c : sizes) {
        std::string log;
        uint32_t got = read_logged<uint32_t>(
            c.value, [](INIFILE *ini) { return checked_number(ini, "g", "k", 8, 256, 12); }, &log);
        EXPECT_EQ(got, c.got) << c.value;
        EXPECT_EQ(log, warning(c.value, c.what, c.used)) << c.value;
    }

    const char *colour = "is not a colour 0xRRGGBB";
    // Default 0xFFFFFF. Decimal is accepted ("16711680" is 0xFF0000). A hex prefix before junk is
    // kept ("0xFF00GG" gives 0xFF00). "red" gives 0, while "#FF0000" and a value above 24 bits
    // give the default.
    const Case colours[] = {
        {"0xFF0000", 0xFF0000, nullptr, ""},
        {"0x00ff00", 0x00FF00, nullptr, ""},
        {"16711680", 0xFF0000, nullptr, ""},
        {"", 0xFFFFFF, nullptr, ""},
        {"red", 0, colour, "0x000000"},
        {"#FF0000", 0xFFFFFF, colour, "0xFFFFFF"},
        {"0x1000000", 0xFFFFFF, colour, "0xFFFFFF"},
        {"0xFF00GG", 0xFF00, colour, "0x00FF00"},
    };
    for (const Case &c : colours) {
        std::string log;
        uint32_t got = read_logged<uint32_t>(
            c.value, [](INIFILE *ini) { return checked_colour(ini, "g", "k", 0xFFFFFF); }, &log);
        EXPECT_EQ(got, c.got) << c.value;
        // The replacement is written as six hex digits, so 0xFF00 appears as "using 0x00FF00".
        EXPECT_EQ(log, warning(c.value, c.what, c.used)) << c.value;
    }
}

TEST_F(GameWarnings, Switches) {
    struct Case {
        const char *value;
        bool got;
        bool warns;
    };
    // Yes/true/no/false are accepted in any letter case, and empty gives the default true. Other
    // words, including "1" and "on", give false with a warning. "#yes" gives true but still warns.
    const Case cases[] = {
        {"yes", true, false},    {"YES", true, false}, {"True", true, false},  {"no", false, false},
        {"False", false, false}, {"", true, false},    {"maybe", false, true}, {"1", false, true},
        {"on", false, true},     {"#yes", true, true},
    };
    for (const Case &c : cases) {
        std::string log;
        bool got = read_logged<bool>(
            c.value, [](INIFILE *ini) { return checked_bool(ini, "g", "k", true); }, &log);
        EXPECT_EQ(got, c.got) << c.value;
        // The replacement word follows the result: "yes" when true, "no" when false.
        EXPECT_EQ(log, warning(c.value, c.warns ? "is not yes or no" : nullptr, c.got ? "yes" : "no")) << c.value;
    }
}

TEST_F(GameWarnings, StoredValuesAndCountdowns) {
    struct Case {
        const char *value;
        uint64_t got;
        bool warns;
    };
    // With parse_stored_unsigned, "1x10" is read as hexadecimal 16. "-5" wraps to UINT64_MAX - 4,
    // and one past UINT64_MAX saturates with a warning.
    const Case times[] = {
        {"1000", 1000, false},
        {"0x3E8", 1000, false},
        {"18446744073709551615", UINT64_MAX, false},
        {"12x", 12, true},
        {"1x10", 16, true},  // read as hexadecimal after any first character
        {"-5", UINT64_MAX - 4, true},
        {"18446744073709551616", UINT64_MAX, true},
        {"", 0, false},
    };
    for (const Case &c : times) {
        std::string log;
        uint64_t got = read_logged<uint64_t>(
            c.value,
            [](INIFILE *ini) { return checked_milliseconds(ini, "g", "k", parse_stored_unsigned, UINT64_MAX); }, &log);
        EXPECT_EQ(got, c.got) << c.value;
        // The replacement is printed in decimal, for example "using 18446744073709551611 instead"
        // for "-5".
        std::string used = std::to_string(c.got);
        EXPECT_EQ(log, warning(c.value, c.warns ? "is not a number of milliseconds" : nullptr, used.c_str()))
            << c.value;
    }

    // The cap here is MAX_COUNTDOWN_MS, and the expected text shows it as 8639999000. One past the
    // cap clamps to it. Unlike the stored reader, "-5" gives 0 here.
    const Case countdowns[] = {
        {"600000", 600000, false},
        {"8639999000", 8639999000ull, false},
        {"0x927C0", 600000, false},
        {"8639999001", 8639999000ull, true},
        {"-5", 0, true},
        {"10 min", 10, true},
    };
    for (const Case &c : countdowns) {
        std::string log;
        uint64_t got = read_logged<uint64_t>(
            c.value,
            [](INIFILE *ini) { return checked_milliseconds(ini, "g", "k", parse_countdown, MAX_COUNTDOWN_MS); }, &log);
        EXPECT_EQ(got, c.got) << c.value;
        std::string used = std::to_string(c.got);
        EXPECT_EQ(
            log, warning(c.value, c.warns ? "is not a number of milliseconds up to 8639999000" : nullptr, used.c_str()))
            << c.value;
    }
}

TEST_F(GameWarnings, SignedCounterValues) {
    struct Case {
        const char *value;
        int64_t got;
        bool warns;
    };
    // Hex reads as two's complement: 0xFFFFFFFFFFFFFFD6 is 2^64 - 42, so it gives -42. INT64_MIN
    // is accepted. A leading "+" warns. Decimal overflow gives INT64_MAX, and hex overflow gives
    // -1.
    const Case cases[] = {
        {"-42", -42, false},
        {"42", 42, false},
        {"0xFFFFFFFFFFFFFFD6", -42, false},
        {"-9223372036854775808", INT64_MIN, false},
        {"12x", 12, true},
        {"+5", 5, true},
        {"--5", 0, true},
        {"-0x5", 0, true},
        {"9223372036854775808", INT64_MAX, true},
        {"0x10000000000000000", -1, true},
    };
    for (const Case &c : cases) {
        std::string log;
        int64_t got = read_logged<int64_t>(
            c.value, [](INIFILE *ini) { return checked_whole_number(ini, "g", "k", parse_stored_signed); }, &log);
        EXPECT_EQ(got, c.got) << c.value;
        std::string used = std::to_string(c.got);
        EXPECT_EQ(log, warning(c.value, c.warns ? "is not a whole number" : nullptr, used.c_str())) << c.value;
    }
}

TEST_F(GameWarnings, NamesHoldingABar) {
    // The warnings name the file of the game document.
    ASSERT_TRUE(::write_file(opts.game_file, "[tickboard_game]\n"));
    ASSERT_TRUE(open_game_document(opts.game_file.c_str()));
    ::testing::internal::CaptureStderr();
    // Of the three calls, only the name holding "|" is expected to warn; a null name and a plain
    // name stay silent.
    warn_unreachable_name("counter_0", "deaths");
    warn_unreachable_name("counter_1", nullptr);
    warn_unreachable_name("timer_0", "a|b");
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, std::string("Warning: ") + opts.game_file +
                       ": [timer_0] name = a|b holds \"|\", which ends a name in a command, so no command can reach "
                       "it\n");
}

TEST_F(GameWarnings, CountsThatDoNotMatchTheSections) {
    // The warnings name the file of the game document.
    ASSERT_TRUE(::write_file(opts.game_file, "[tickboard_game]\n"));
    ASSERT_TRUE(open_game_document(opts.game_file.c_str()));
    struct Case {
        const char *sections;
        const char *holder;
        const char *prefix;
        uint32_t count;
        std::string said;  // after "Warning: FILE: "
    };
    // A matching count says nothing. Surplus sections are listed as "not shown", and missing ones
    // as "there is no". When both apply, the missing-section line comes first. Each case lists the
    // expected lines joined by "|".
    const Case cases[] = {
        {"[counter_0]\n[counter_1]\n", nullptr, "", 2, ""},
        {"[counter_0]\n[counter_1]\n", nullptr, "", 1, "counter_count = 1, so [counter_1] is not shown\n"},
        {"[counter_0]\n", nullptr, "", 3, "counter_count = 3 but there is no [counter_1], [counter_2]\n"},
        {"[counter_1]\n", nullptr, "", 1,
         "counter_count = 1 but there is no [counter_0]\n|counter_count = 1, so [counter_1] is not shown\n"},
        // Only names the loader forms count, each once, in number order;
        // letter case does not matter.
        {"[counter_10]\n[Counter_2]\n[counter_02]\n[counter_1x]\n[gamebar_0_counter_3]\n[counter_2]\n[counter_0]\n",
         nullptr, "", 1, "counter_count = 1, so [counter_2], [counter_10] are not shown\n"},
        {"[gamebar_0_counter_0]\n[gamebar_0_counter_1]\n[counter_5]\n", "gamebar_0", "gamebar_0_", 1,
         "[gamebar_0] counter_count = 1, so [gamebar_0_counter_1] is not shown\n"},
        {"[counter_99999999999999999999999]\n", nullptr, "", 0,
         "counter_count = 0, so [counter_99999999999999999999999] is not shown\n"},
    };
    for (const Case &c : cases) {
        std::string text = std::string("[tickboard_game]\n") + c.sections;
        INIFILE *ini = INI_loadbuff(text.data(), static_cast<uint32_t>(text.size()));
        ::testing::internal::CaptureStderr();
        // The holder is null for top-level sections; for a game bar it names the bar, and the
        // prefix is prepended to the section names.
        warn_count_mismatch(ini, c.holder, "counter_count", c.count, c.prefix, "counter");
        std::string log = ::testing::internal::GetCapturedStderr();
        INI_unload(ini);
        // Each line of `said` (split at "|") as a warning.
        std::string want;
        // The loop splits `said` at "|" and puts the warning prefix before each piece; each piece
        // keeps its own trailing newline. An empty `said` makes `want` empty.
        for (size_t start = 0; start < c.said.size();) {
            size_t bar = c.said.find('|', start);
            if (bar == std::string::npos) bar = c.said.size();
            want += std::string("Warning: ") + opts.game_file + ": " + c.said.substr(start, bar - start);
            start = bar + 1;
        }
        EXPECT_EQ(log, want) << c.sections;
    }
}

// Every typed key of every kind goes through its checking reader: one
// mistake each, named once, and the show loads with the values it always had.
TEST_F(GameWarnings, TheLoaderNamesEveryMistakeOnceAndLoadsAsBefore) {
    make_picture("bar.png", 40, 20, [](int, int) -> uint32_t { return 0x808080; });
    // Each key in this show carries one mistake, yet the load must still succeed and return 0.
    ASSERT_EQ(load("[tickboard_game]\ncounter_count = 1x\ntimer_count = 1\ntext_count = 0x1\ngamebar_count = 1\n"
                   "[counter_0]\nname = score|x\nfont = DejaVuSans.ttf\ncolour = red\nbg_colour = #00FF00\n"
                   "size = big\ntext_offset_col = left\ntext_offset_row = -1\nlead_zeroes = 1\n"
                   "current_counter = 5 points\n"
                   "[timer_0]\nname = clock\nfont = DejaVuSans.ttf\nno_days = maybe\ncurrent_time = 12x\n"
                   "countdown = -5\n"
                   "[text_0]\nname = cap\ntext = hi\nsize = 7\n"
                   "[gamebar_0]\nbackground = bar.png\ntimer_count = one\ncounter_count = 0\n"),
              0)
        << log;
    const std::string w = std::string("Warning: ") + opts.game_file + ": ";
    const std::string said[] = {
        "[tickboard_game] counter_count = 1x is not a number from 0 to 16; using 1 instead\n",
        // Timers load first, then counters, texts and game bars.
        "[timer_0] no_days = maybe is not yes or no; using no instead\n",
        "[timer_0] current_time = 12x is not a number of milliseconds; using 12 instead\n",
        "[timer_0] countdown = -5 is not a number of milliseconds up to 8639999000; using 0 instead\n",
        "[counter_0] bg_colour = #00FF00 is not a colour 0xRRGGBB; using 0x000000 instead\n",
        "[counter_0] text_offset_col = left is not a number from 0 to 8192; using 0 instead\n",
        "[counter_0] text_offset_row = -1 is not a number from 0 to 8192; using 8192 instead\n",
        "[counter_0] size = big is not a number from 8 to 256; using 8 instead\n",
        "[counter_0] colour = red is not a colour 0xRRGGBB; using 0x000000 instead\n",
        "[counter_0] name = score|x holds \"|\", which ends a name in a command, so no command can reach it\n",
        "[counter_0] lead_zeroes = 1 is not yes or no; using no instead\n",
        "[counter_0] current_counter = 5 points is not a whole number; using 5 instead\n",
        "[text_0] size = 7 is not a number from 8 to 256; using 8 instead\n",
        "[gamebar_0] timer_count = one is not a number from 0 to 16; using 0 instead\n",
    };
    // `at` holds where the previous expected warning was found, so the warnings must appear in the
    // log in the order of `said`.
    size_t at = 0;
    for (const std::string &s : said) {
        size_t found = log.find(w + s);
        EXPECT_NE(found, std::string::npos) << s << log;
        if (found == std::string::npos) continue;
        // Searching again from just past the first hit catches a warning that was printed twice.
        EXPECT_EQ(log.find(w + s, found + 1), std::string::npos) << "named twice: " << s;
        EXPECT_GE(found, at) << "out of order: " << s;
        at = found;
    }
    size_t lines = 0;
    // Counting every "Warning: " in the log rules out warnings beyond the fourteen listed.
    for (size_t p = log.find("Warning: "); p != std::string::npos; p = log.find("Warning: ", p + 1)) lines++;
    EXPECT_EQ(lines, sizeof(said) / sizeof(said[0])) << log;

    // The item is found under its raw name, "|" included, so the warning does not change the name.
    uItem *score = find_item("score|x");
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->font.colour, 0u);
    EXPECT_EQ(score->common.bg_colour, 0u);
    EXPECT_EQ(score->font.font_size, 8);
    EXPECT_EQ(score->common.print_col, 0u);
    // "-1" ends at the upper bound 8192, as the expected warning says.
    EXPECT_EQ(score->common.print_row, 8192u);
    EXPECT_FALSE(score->t.counter.lead_zeroes);
    EXPECT_EQ(score->t.counter.counter, 5);
    uItem *clock = find_item("clock");
    ASSERT_NE(clock, nullptr);
    EXPECT_FALSE(clock->t.timer.dont_display_days);
    EXPECT_EQ(clock->t.timer.ticks, 12u);
    EXPECT_EQ(clock->t.timer.countdown, 0u);
}

TEST_F(GameWarnings, AMissingCountedSectionIsNamedBeforeTheLoadFails) {
    // A missing [timer_1] makes the load return 1.
    ASSERT_EQ(load("[tickboard_game]\ntimer_count = 2\n[timer_0]\nname = t\nfont = DejaVuSans.ttf\n"), 1) << log;
    size_t missing = log.find(std::string("Warning: ") + opts.game_file + ": timer_count = 2 but there is no [timer_1]\n");
    size_t no_name = log.find("Component timer_1 has no name!\n");
    ASSERT_NE(missing, std::string::npos) << log;
    ASSERT_NE(no_name, std::string::npos) << log;
    // The count warning must come before the loader's "has no name" message, and that message
    // before the load error.
    EXPECT_LT(missing, no_name);
    EXPECT_LT(no_name, log.find("Error loading game configs\n"));
}

}  // namespace
