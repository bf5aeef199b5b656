// Game configuration loader over small game files: keys, defaults, limits,
// messages, name resolution and the record order of the item tables.
#include <SDL_ttf.h>

#include <unistd.h>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "render_fixture.h"
#include "server/game_document.h"
#include "server/args.h"
#include "server/paths.h"
#include "server/loader.h"
#include "server/items.h"

namespace {

// A bare file name, so the loader looks it up in the font folder; any item that names it gets a
// window and an atlas, and a timer needs it to load at all.
const std::string kMono = "DejaVuSansMono.ttf";

// Gives every pixel the same colour whatever its position; the tests that use it look only at a
// picture's size and at whether it loads.
uint32_t solid_blue(int, int) { return 0x0000C8; }

// Position of needle in the log, or npos; for checking message order.
size_t where(const std::string &log, const std::string &needle) { return log.find(needle); }

using LoaderTest = ShowTest;

// Loads the least each kind accepts and checks what every key left out becomes after the load.
TEST_F(LoaderTest, KeysLeftOutTakeTheirDefaults) {
    // Only the timer names a font, because a timer without one fails the load; the counter and the
    // caption carry nothing but a name, so all their other keys fall back.
    ASSERT_EQ(load("[tickboard_game]\ntimer_count = 1\ncounter_count = 1\ntext_count = 1\n"
                   "[timer_0]\nname = clock\nfont = " +
                   kMono +
                   "\n"
                   "[counter_0]\nname = score\n"
                   "[text_0]\nname = caption\n"),
              0)
        << log;
    uItem *timer = find_item("clock");
    uItem *counter = find_item("score");
    uItem *text = find_item("caption");
    ASSERT_TRUE(timer && counter && text);
    EXPECT_STREQ(counter->common.ini_group, "counter_0");
    // With no window_title key the title falls back to the section name, the same string as
    // ini_group.
    EXPECT_STREQ(counter->common.window_title, "counter_0");
    EXPECT_EQ(counter->common.bg_colour, 0u);
    EXPECT_EQ(counter->common.print_col, 0u);
    EXPECT_EQ(counter->common.print_row, 0u);
    EXPECT_EQ(counter->common.background_image, nullptr);
    // No font key leaves the font name null, yet the size still takes its default of 12 and the
    // colour white.
    EXPECT_EQ(counter->font.font_name, nullptr);
    EXPECT_EQ(counter->font.font_size, 12);
    EXPECT_EQ(counter->font.colour, 0xFFFFFFu);
    EXPECT_FALSE(counter->t.counter.lead_zeroes);
    EXPECT_EQ(counter->t.counter.counter, 0);
    // Neither font nor picture: no window, no atlas.
    EXPECT_EQ(counter->window.window, nullptr);
    // With no window there is no renderer to hold an atlas, so the font pointer stays null too.
    EXPECT_EQ(counter->font.font, nullptr);

    EXPECT_STREQ(timer->common.window_title, "timer_0");
    EXPECT_FALSE(timer->t.timer.dont_display_days);
    EXPECT_EQ(timer->t.timer.ticks, 0u);
    // A loaded timer starts stopped with start_ticks 0; only a running timer adds time past
    // start_ticks to its ticks.
    EXPECT_EQ(timer->t.timer.status, eSTATUS_STOPPED);
    EXPECT_EQ(timer->t.timer.start_ticks, 0u);

    // A caption without a text key gets an empty string, not null, but no texture is made for it.
    ASSERT_NE(text->t.text.text, nullptr);
    EXPECT_STREQ(text->t.text.text, "");
    EXPECT_EQ(text->t.text.texture, nullptr);
    // The log names a timer's item inside parentheses and a caption's bare; the leading tab and
    // the newline are part of each expected line.
    EXPECT_NE(where(log, "\tLoading (clock)\n"), std::string::npos);
    EXPECT_NE(where(log, "\tLoading caption\n"), std::string::npos);
}

// One clamping case: the key and value written into its own counter section, a reader for the
// field the key sets, and the value expected once the loader has clamped it.
struct ClampCase {
    const char *key;
    const char *value;
    std::function<uint32_t(const uItem *)> field;
    uint32_t expected;
};

TEST_F(LoaderTest, NumbersAreReadAndClampedIntoTheirRanges) {
    auto size = [](const uItem *i) { return static_cast<uint32_t>(i->font.font_size); };
    auto colour = [](const uItem *i) { return i->font.colour; };
    auto bg = [](const uItem *i) { return i->common.bg_colour; };
    auto col = [](const uItem *i) { return i->common.print_col; };
    auto row = [](const uItem *i) { return i->common.print_row; };
    // Each range is tried inside and past its ends: size is held to 8..256 (7 reads as 8, 300 as
    // 256), colours to 0xFFFFFF (0x1000000 becomes 0xFFFFFF, not 0), and text offsets to 8192,
    // which itself is kept.
    const std::vector<ClampCase> cases = {
        {"size", "20", size, 20},
        {"size", "7", size, 8},
        {"size", "300", size, 256},
        {"colour", "0x123456", colour, 0x123456},
        {"colour", "0x1000000", colour, 0xFFFFFF},
        {"bg_colour", "0xABCDEF", bg, 0xABCDEF},
        {"bg_colour", "0x7FFFFFFF", bg, 0xFFFFFF},
        {"text_offset_col", "17", col, 17},
        {"text_offset_col", "9000", col, 8192},
        {"text_offset_row", "8192", row, 8192},
        {"text_offset_row", "100000", row, 8192},
    };
    // Eleven cases stay under the header limit of sixteen, so each case gets a counter section of
    // its own.
    std::string ini = "[tickboard_game]\ncounter_count = " + std::to_string(cases.size()) + "\n";
    for (size_t n = 0; n < cases.size(); n++) {
        ini += "[counter_" + std::to_string(n) + "]\nname = c" + std::to_string(n) + "\n" + cases[n].key + " = " +
               cases[n].value + "\n";
    }
    ASSERT_EQ(load(ini), 0) << log;
    for (size_t n = 0; n < cases.size(); n++) {
        // Top-level counters are recorded in section order, so counters[n] is the item from
        // section counter_n and meets case n.
        const uItem *item = counters[n];
        EXPECT_EQ(cases[n].field(item), cases[n].expected) << cases[n].key << " = " << cases[n].value;
    }
}

// Seventeen sections are written, so a count that the loader did not hold to sixteen would load
// counter_16 and the test would see it.
TEST_F(LoaderTest, HeaderCountsAboveSixteenOrNegativeReadAsSixteen) {
    for (const char *count : {"17", "-1"}) {
        std::string ini = std::string("[tickboard_game]\ncounter_count = ") + count + "\n";
        for (int n = 0; n <= 16; n++) ini += "[counter_" + std::to_string(n) + "]\nname = c" + std::to_string(n) + "\n";
        ASSERT_EQ(load(ini), 0) << count << "\n" << log;
        EXPECT_EQ(counter_count, 16u) << count;
        EXPECT_EQ(total_count, 16u) << count;
        // Here GetLastIndex gives the same number as total_count, 16, so no record is reserved
        // past the loaded counters.
        EXPECT_EQ(GetLastIndex(), 16u) << count;
        EXPECT_EQ(find_item("c16"), nullptr) << "section counter_16 is beyond the count";
    }
}

// Only counter_2 is named as missing; the two sections that do exist raise no message, and the
// naming comes before the general error line.
TEST_F(LoaderTest, ACountReachingAMissingSectionFailsNamingIt) {
    ASSERT_EQ(load("[tickboard_game]\ncounter_count = 3\n[counter_0]\nname = a\n[counter_1]\nname = b\n"), 1);
    size_t missing = where(log, "Component counter_2 has no name!\n");
    size_t error = where(log, "Error loading game configs\n");
    ASSERT_NE(missing, std::string::npos) << log;
    ASSERT_NE(error, std::string::npos) << log;
    EXPECT_LT(missing, error);
    EXPECT_EQ(where(log, "counter_0 has no name"), std::string::npos);
}

// The reason in each message is the system's text for the failed open or read.
TEST_F(LoaderTest, AnUnreadableGameFileIsNamedWithTheReason) {
    struct Case {
        std::string path;
        const char *reason;
    };
    const Case cases[] = {
        {dir + "/absent.ini", "No such file or directory"},
        {dir, "Is a directory"},  // a folder opens, then fails to read
    };
    for (const Case &c : cases) {
        // LoadGameConfig is called directly with the path, and its message is read from captured
        // standard error; after a failure no document is kept and no item is recorded.
        opts.game_file = c.path;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(LoadGameConfig(opts), 1) << c.path;
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Cannot open game file '" + c.path + "': " + c.reason + "\n"), std::string::npos) << err;
        EXPECT_EQ(config_ini, nullptr);
        EXPECT_EQ(total_count, 0u);
    }
}

// The UTF-8 byte order mark before the header must not stop the header from being found; the
// document records that it was there.
TEST_F(LoaderTest, AByteOrderMarkIsSkippedAndAMissingHeaderIsReported) {
    const std::string bom = "\xEF\xBB\xBF";
    ASSERT_EQ(load(bom + "[tickboard_game]\ncounter_count = 1\n[counter_0]\nname = score\n"), 0) << log;
    EXPECT_NE(find_item("score"), nullptr);
    EXPECT_EQ(where(log, "has no [tickboard_game] section"), std::string::npos) << log;
    EXPECT_TRUE(config_ini->bom);

    // A misspelled header is not an error: the load returns 0, warns that nothing is shown, and
    // records no item.
    ASSERT_EQ(load("[tickboard_gam]\ncounter_count = 1\n"), 0) << log;
    EXPECT_NE(where(log, "Warning: game file '" + opts.game_file +
                             "' has no [tickboard_game] section, so nothing is shown\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(total_count, 0u);
}

// Each case pairs a first name with a second that differs only in case, across kinds or within
// one.
TEST_F(LoaderTest, NamesAreUniqueAcrossKindsIgnoringCase) {
    struct Case {
        const char *first_kind;
        const char *first;
        const char *second_kind;
        const char *second;
    };
    const Case cases[] = {
        {"timer", "Score", "counter", "score"},
        {"counter", "LIVES", "text", "lives"},
        {"counter", "hits", "counter", "HiTs"},
    };
    // Every section names a font, so a timer in a case cannot fail for lack of one and only the
    // repeated name can refuse the load.
    for (const Case &c : cases) {
        std::string a = c.first_kind, b = c.second_kind;
        std::string ini = "[tickboard_game]\n";
        // Two items of the same kind need a count of 2 and sections _0 and _1; two kinds need a
        // count of 1 each, both in section _0.
        ini += (a == b) ? a + "_count = 2\n" : a + "_count = 1\n" + b + "_count = 1\n";
        ini += "[" + a + "_0]\nname = " + c.first + "\nfont = " + kMono + "\n";
        ini += "[" + b + (a == b ? "_1" : "_0") + "]\nname = " + c.second + "\nfont = " + kMono + "\n";
        ASSERT_EQ(load(ini), 1) << ini;
        // The message quotes the later name as written, for example "score" after "Score" was
        // loaded first.
        EXPECT_NE(where(log, std::string("Duplicate name : ") + c.second + "\n"), std::string::npos) << log;
        EXPECT_NE(where(log, "Error loading game configs\n"), std::string::npos);
    }
    // Different names load.
    ASSERT_EQ(load("[tickboard_game]\ncounter_count = 2\n[counter_0]\nname = a\n[counter_1]\nname = ab\n"), 0) << log;
}

// A missing font is reported twice: a short line, then one naming the section, the item and the
// key it lacks.
TEST_F(LoaderTest, ATimerWithoutFontIsRefused) {
    ASSERT_EQ(load("[tickboard_game]\ntimer_count = 1\n[timer_0]\nname = clock\n"), 1);
    EXPECT_NE(where(log, "Missing font file\n"), std::string::npos) << log;
    EXPECT_NE(where(log, "The timer timer_0 (clock) has no \"font\" key; a timer needs one\n"), std::string::npos)
        << log;
    EXPECT_NE(where(log, "Error loading game configs\n"), std::string::npos);
}

// A game bar is refused both when it names no picture and when its picture cannot be loaded.
TEST_F(LoaderTest, GameBarPictureProblemsAreRefused) {
    ASSERT_EQ(load("[tickboard_game]\ngamebar_count = 1\n[gamebar_0]\nname = bar\n"), 1);
    EXPECT_NE(where(log, "Gamebar background has no image\n"), std::string::npos) << log;
    EXPECT_NE(where(log, "gamebar_0 has no \"background\" key naming its picture\n"), std::string::npos) << log;
    EXPECT_NE(where(log, "Error loading game configs\n"), std::string::npos);

    ASSERT_EQ(load("[tickboard_game]\ngamebar_count = 1\n[gamebar_0]\nbackground = nope.png\n"), 1);
    // The picture is looked for in the image folder, here the test folder, while the failure line
    // quotes the name as written in the file.
    EXPECT_NE(where(log, "Loading " + dir + "/nope.png\n"), std::string::npos) << log;
    EXPECT_NE(where(log, "Failed to load gamebar background 'nope.png'\n"), std::string::npos) << log;
    // The cause, as the picture library gives it, follows.
    EXPECT_NE(where(log, "The picture " + dir + "/nope.png of gamebar_0 cannot be loaded: "), std::string::npos)
        << log;
    // The first and last place nope.png appears in the log differ, so the name is reported more
    // than once.
    EXPECT_NE(log.find("nope.png"), log.rfind("nope.png")) << log;
}

TEST_F(LoaderTest, StoredValuesReadInDecimalAndHexadecimal) {
    struct Case {
        const char *text;
        int64_t counter;
    };
    // Hexadecimal is read as a 64-bit pattern, so 0xFFFFFFFFFFFFFFD6 is -42; decimal overflow
    // saturates at INT64_MAX or INT64_MIN; reading stops at the first character that does not
    // belong, so "12abc" is 12, "010" is decimal 10, and "0X10" stops after the 0.
    const Case counter_cases[] = {
        {"-42", -42},
        {"0xFFFFFFFFFFFFFFD6", -42},
        {"0x2A", 42},
        {"0x2a", 42},
        {"0xFFFFFFFFFFFFFFFF", -1},
        {"0x10000000000000000", -1},  // too large: the largest 64-bit pattern
        {"12abc", 12},
        {"9223372036854775808", INT64_MAX},
        {"-9223372036854775809", INT64_MIN},
        {"010", 10},
        {"0X10", 0},
    };
    struct TimeCase {
        const char *text;
        uint64_t ticks;
    };
    // Times are unsigned, so the largest 64-bit value is kept whole in decimal and a long
    // hexadecimal pattern keeps every bit.
    const TimeCase time_cases[] = {
        {"0x3E8", 1000},
        {"1000", 1000},
        {"18446744073709551615", UINT64_MAX},
        {"0x123456789ABCDEF0", 0x123456789ABCDEF0ull},
    };
    // Eleven counters and four timers, both under the header limit of sixteen.
    size_t nc = sizeof(counter_cases) / sizeof(counter_cases[0]);
    size_t nt = sizeof(time_cases) / sizeof(time_cases[0]);
    std::string ini =
        "[tickboard_game]\ncounter_count = " + std::to_string(nc) + "\ntimer_count = " + std::to_string(nt) + "\n";
    for (size_t n = 0; n < nc; n++) {
        ini += "[counter_" + std::to_string(n) + "]\nname = c" + std::to_string(n) +
               "\ncurrent_counter = " + counter_cases[n].text + "\n";
    }
    for (size_t n = 0; n < nt; n++) {
        ini += "[timer_" + std::to_string(n) + "]\nname = t" + std::to_string(n) + "\nfont = " + kMono +
               "\ncurrent_time = " + time_cases[n].text + "\n";
    }
    ASSERT_EQ(load(ini), 0) << log;
    for (size_t n = 0; n < nc; n++) {
        EXPECT_EQ(counters[n]->t.counter.counter, counter_cases[n].counter) << counter_cases[n].text;
    }
    for (size_t n = 0; n < nt; n++) {
        EXPECT_EQ(timers[n]->t.timer.ticks, time_cases[n].ticks) << time_cases[n].text;
        // A stored time does not start the timer; each one loads stopped.
        EXPECT_EQ(timers[n]->t.timer.status, eSTATUS_STOPPED);
    }
}

TEST_F(LoaderTest, CountdownKeyIsReadAndClampedForTopLevelAndAttachedTimers) {
    struct Case {
        const char *text;  // null: no key
        uint64_t countdown;
    };
    // The largest countdown kept is 8639999000 ms, which is 99 days 23:59:59 (99 × 86400000 +
    // 86399000); larger or overflowing values fall to it, a negative or non-numeric value reads as
    // 0, and "1500ms" stops at the unit.
    const Case cases[] = {
        {nullptr, 0},
        {"0", 0},
        {"600000", 600000},
        {"0x927C0", 600000},
        {"8639999000", 8639999000ull},
        {"8639999001", 8639999000ull},
        {"99999999999999999999999", 8639999000ull},
        {"0xFFFFFFFFFFFFFFFFFF", 8639999000ull},
        {"4294967296", 4294967296ull},  // beyond 32 bits
        {"1500ms", 1500},
        {"-5", 0},
        {"abc", 0},
    };
    size_t n = sizeof(cases) / sizeof(cases[0]);
    // The attached timer is recorded after the twelve top-level ones, so it is timers[n]; its game
    // bar needs a picture, which is made before the load.
    std::string ini = "[tickboard_game]\ntimer_count = " + std::to_string(n) +
                      "\ngamebar_count = 1\n"
                      "[gamebar_0]\nbackground = bar.png\ntimer_count = 1\n"
                      "[gamebar_0_timer_0]\nname = attached\nfont = " +
                      kMono + "\ncountdown = 90000\ncurrent_time = 0x3E8\n";
    for (size_t i = 0; i < n; i++) {
        ini += "[timer_" + std::to_string(i) + "]\nname = t" + std::to_string(i) + "\nfont = " + kMono + "\n";
        if (cases[i].text != nullptr) ini += std::string("countdown = ") + cases[i].text + "\n";
    }
    // The picture must exist before the load, or the game bar and so the whole load would be
    // refused.
    make_picture("bar.png", 40, 20, solid_blue);
    ASSERT_EQ(load(ini), 0) << log;
    for (size_t i = 0; i < n; i++) {
        SCOPED_TRACE(cases[i].text != nullptr ? cases[i].text : "(none)");
        EXPECT_EQ(timers[i]->t.timer.countdown, cases[i].countdown);
        EXPECT_EQ(timers[i]->t.timer.status, eSTATUS_STOPPED);
    }
    // The elapsed time is kept beside the duration, so a restart resumes.
    ASSERT_EQ(timer_count, n + 1);
    // An attached timer reads countdown and current_time as a top-level one does: 90000 and 0x3E8,
    // which is 1000.
    EXPECT_EQ(timers[n]->t.timer.countdown, 90000u);
    EXPECT_EQ(timers[n]->t.timer.ticks, 1000u);
}

// A name with a folder is found from the working folder, a bare name in the font folder, and an
// absolute path as it is.
TEST_F(LoaderTest, FontNamesFromTheWorkingFolderOrTheFontFolder) {
    std::filesystem::create_directories(dir + "/fonts");
    std::filesystem::copy_file(std::string(kFontDir) + "/" + kMono, dir + "/fonts/local.ttf");
    char old_cwd[4096];
    ASSERT_NE(getcwd(old_cwd, sizeof(old_cwd)), nullptr);
    // The working folder moves to the test folder so fonts/local.ttf is found there; it is put
    // back before the load's result is asserted, so a failure cannot leave later tests in that
    // folder.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    set_font_dir(std::string(kFontDir) + "/");  // a trailing "/" is not doubled
    int rc = load(
        "[tickboard_game]\ncounter_count = 3\n"
        "[counter_0]\nname = local\nfont = fonts/local.ttf\n"
        "[counter_1]\nname = infolder\nfont = " +
        kMono +
        "\n"
        "[counter_2]\nname = absolute\nfont = " +
        std::string(kFontDir) + "/DejaVuSans.ttf\n");
    ASSERT_EQ(chdir(old_cwd), 0);
    ASSERT_EQ(rc, 0) << log;
    // A name found from the working folder is kept as written, with no folder put in front.
    EXPECT_STREQ(find_item("local")->font.font_name, "fonts/local.ttf");
    // A bare name becomes the font folder plus the name, joined by a single "/" even though the
    // folder was given with one at its end.
    EXPECT_EQ(std::string(find_item("infolder")->font.font_name), std::string(kFontDir) + "/" + kMono);
    EXPECT_EQ(std::string(find_item("absolute")->font.font_name), std::string(kFontDir) + "/DejaVuSans.ttf");
    for (const char *name : {"local", "infolder", "absolute"}) {
        EXPECT_NE(find_item(name)->font.ttf, nullptr) << name;
        EXPECT_NE(find_item(name)->font.font, nullptr) << name;
    }
}

// A name found nowhere is still stored in its font-folder form, and the message gives that path
// with the default size 12.
TEST_F(LoaderTest, AFontFoundNowhereFailsTheLoad) {
    ASSERT_EQ(load("[tickboard_game]\ncounter_count = 1\n[counter_0]\nname = c\nfont = nothere.ttf\n"), 1);
    EXPECT_NE(where(log, "Error loading font! :"), std::string::npos) << log;
    EXPECT_NE(where(log, "The font " + std::string(kFontDir) + "/nothere.ttf (size 12) of counter_0 (c) cannot be "
                         "opened\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(std::string(counters[0]->font.font_name), std::string(kFontDir) + "/nothere.ttf");
}

TEST_F(LoaderTest, PictureNamesResolveAgainstTheImageFolder) {
    struct Case {
        const char *image_dir;
        const char *value;
        const char *expected;
    };
    // Backslashes become "/", a separator at the end of the image folder is not doubled, and a
    // name starting with a separator or a drive letter is not put inside the folder.
    const Case cases[] = {
        {"imgs", "bar.png", "imgs/bar.png"},
        {"imgs/", "bar.png", "imgs/bar.png"},
        {"imgs\\", "bar.png", "imgs/bar.png"},
        {"imgs", "sub/bar.png", "imgs/sub/bar.png"},
        {"imgs", "/abs/bar.png", "/abs/bar.png"},
        {"imgs", "C:bar.png", "C:bar.png"},
        {"imgs", "D:\\pics\\bar.png", "D:/pics/bar.png"},
        {"imgs", "\\abs\\bar.png", "/abs/bar.png"},
    };
    for (const Case &c : cases) {
        set_image_dir(c.image_dir);
        // The resolved name is a new allocation that the caller frees with free.
        char *path = resolve_picture_name(opts.image_dir->c_str(), c.value);
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, c.expected) << c.image_dir << " + " << c.value;
        free(path);
    }
}

// The load returns 1 because the third counter's picture fails, but the two items before it are
// already loaded and are checked.
TEST_F(LoaderTest, BackgroundPicturesSizeTopLevelWindows) {
    std::string absolute = make_picture("abs.png", 37, 23, solid_blue);
    make_picture("inside.png", 41, 19, solid_blue);
    ASSERT_EQ(load("[tickboard_game]\ncounter_count = 3\n"
                   "[counter_0]\nname = abs\nimage = " +
                   absolute + "\nfont = " + kMono +
                   "\n"
                   "[counter_1]\nname = inside\nimage = inside.png\nwindow_title = Inside\n"
                   "[counter_2]\nname = drive\nimage = C:inside.png\n"),
              1);
    uItem *abs = find_item("abs");
    uItem *inside = find_item("inside");
    ASSERT_TRUE(abs && inside);
    EXPECT_STREQ(abs->common.background_image, absolute.c_str());
    // A window made from a picture takes the picture's size, here 37 by 23.
    EXPECT_EQ(abs->window.width, 37u);
    EXPECT_EQ(abs->window.height, 23u);
    EXPECT_EQ(abs->window.window_id, 0u) << "a window from a picture records no id";
    EXPECT_NE(abs->common.background, nullptr);
    EXPECT_NE(abs->font.font, nullptr);
    EXPECT_STREQ(inside->common.background_image, "inside.png");
    EXPECT_EQ(inside->window.width, 41u);
    EXPECT_EQ(inside->window.height, 19u);
    ASSERT_NE(inside->window.window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(inside->window.window), "Inside");
    EXPECT_NE(where(log, "Loading " + dir + "/inside.png\n"), std::string::npos) << log;
    EXPECT_NE(where(log, "create window\n"), std::string::npos);
    // A drive letter is used as it is, so here it does not exist.
    EXPECT_NE(where(log, "Failed to load background image : C:inside.png\n"), std::string::npos) << log;
    EXPECT_NE(where(log, "The picture C:inside.png of "), std::string::npos) << log;
}

// A window for a font item is sized by a template text drawn in its font at its size.
TEST_F(LoaderTest, FontWindowsAreSizedToTheTemplate) {
    ASSERT_EQ(load("[tickboard_game]\ntimer_count = 1\ncounter_count = 1\ntext_count = 2\n"
                   "[timer_0]\nname = clock\nfont = " +
                   kMono +
                   "\nsize = 20\nwindow_title = The Clock\n"
                   "[counter_0]\nname = score\nfont = DejaVuSans.ttf\n"
                   "[text_0]\nname = hello\nfont = DejaVuSans.ttf\nsize = 30\ntext = Hello world\n"
                   "[text_1]\nname = empty\nfont = DejaVuSans.ttf\n"),
              0)
        << log;
    struct Case {
        const char *name;
        const char *font;
        int size;
        const char *templ;
    };
    // A timer's template is " 99 99:99.99 ", a counter's " 9999 ", and a caption's is its own text
    // between two spaces, so an empty caption is two spaces.
    const Case cases[] = {
        {"clock", "DejaVuSansMono.ttf", 20, " 99 99:99.99 "},
        {"score", "DejaVuSans.ttf", 12, " 9999 "},
        {"hello", "DejaVuSans.ttf", 30, " Hello world "},
        {"empty", "DejaVuSans.ttf", 12, "  "},
    };
    for (const Case &c : cases) {
        // The expected size comes from measuring the same template with the same font and size, so
        // the test does not depend on the font's metrics.
        TTF_Font *f = TTF_OpenFont((std::string(kFontDir) + "/" + c.font).c_str(), c.size);
        ASSERT_NE(f, nullptr);
        int w = 0, h = 0;
        ASSERT_EQ(TTF_SizeText(f, c.templ, &w, &h), 0);
        TTF_CloseFont(f);
        uItem *item = find_item(c.name);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->window.window, nullptr) << c.name;
        EXPECT_EQ(item->window.width, static_cast<uint32_t>(w)) << c.name;
        EXPECT_EQ(item->window.height, static_cast<uint32_t>(h)) << c.name;
        int ww = 0, wh = 0;
        SDL_GetWindowSize(item->window.window, &ww, &wh);
        EXPECT_EQ(ww, w) << c.name;
        EXPECT_EQ(wh, h) << c.name;
        EXPECT_EQ(item->window.window_id, SDL_GetWindowID(item->window.window)) << c.name;
        EXPECT_NE(item->window.window_id, 0u) << c.name;
        // The loader leaves every renderer with an atlas drawing opaque black.
        Uint8 r = 1, g = 1, b = 1, a = 0;
        SDL_GetRenderDrawColor(item->window.renderer, &r, &g, &b, &a);
        EXPECT_EQ(r | g | b, 0) << c.name;
        EXPECT_EQ(a, 255) << c.name;
    }
    EXPECT_STREQ(SDL_GetWindowTitle(find_item("clock")->window.window), "The Clock");
    EXPECT_NE(find_item("hello")->t.text.texture, nullptr);
    EXPECT_EQ(find_item("empty")->t.text.texture, nullptr) << "an empty caption has no texture";
}

// Records follow this order: top-level timers, then counters, then each game bar followed by its
// attached counters, timers and text.
TEST_F(LoaderTest, GameBarsPlaceTheirAttachedItemsAfterThem) {
    make_picture("bar.png", 120, 40, solid_blue);
    make_picture("small.png", 10, 10, solid_blue);
    ASSERT_EQ(load("[tickboard_game]\ntimer_count = 1\ncounter_count = 1\ngamebar_count = 2\n"
                   "[timer_0]\nname = t\nfont = " +
                   kMono +
                   "\n"
                   "[counter_0]\nname = c\n"
                   "[gamebar_0]\nname = First bar\nbackground = bar.png\n"
                   "counter_count = 2\ntimer_count = 1\ntext_counter = 1\n"
                   "[gamebar_0_counter_0]\nname = g0c0\nfont = " +
                   kMono +
                   "\nimage = small.png\n"
                   "[gamebar_0_counter_1]\nname = g0c1\n"
                   "[gamebar_0_timer_0]\nname = g0t0\nfont = " +
                   kMono +
                   "\n"
                   "[gamebar_0_text_0]\nname = g0x0\nfont = " +
                   kMono +
                   "\ntext = hi\n"
                   "[gamebar_1]\nbackground = bar.png\ncounter_count = 1\ntext_count = 1\n"
                   "[gamebar_1_counter_0]\nname = g1c0\n"
                   "[gamebar_1_text_0]\nname = never\n"),
              0)
        << log;
    // Game bars have no name: gamebar_0's name key becomes its window title instead.
    const char *expected_names[] = {"t", "c", nullptr, "g0c0", "g0c1", "g0t0", "g0x0", nullptr, "g1c0"};
    // gamebar_1 attaches only g1c0; its text_count key brings in no text section, while gamebar_0
    // attaches its text through text_counter.
    const int expected_types[] = {eType_Timer, eType_Counter, eType_GameBar, eType_Counter, eType_Counter,
                                  eType_Timer, eType_Text,    eType_GameBar, eType_Counter};
    ASSERT_EQ(total_count, 9u);
    EXPECT_EQ(GetLastIndex(), 9u);
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(items[i].item_type, expected_types[i]) << "record " << i;
        if (expected_names[i])
            EXPECT_STREQ(items[i].common.name, expected_names[i]) << "record " << i;
        else
            EXPECT_EQ(items[i].common.name, nullptr) << "record " << i;
    }
    // The record after the last loaded one stays zeroed, with item type 0.
    EXPECT_EQ(items[9].item_type, 0);

    ASSERT_EQ(counter_count, 4u);
    // The counter table mixes top-level and attached counters in record order: records 1, 3, 4 and
    // 8.
    const int counter_records[] = {1, 3, 4, 8};
    for (int n = 0; n < 4; n++) EXPECT_EQ(counters[n], &items[counter_records[n]]) << "counter " << n;
    ASSERT_EQ(timer_count, 2u);
    EXPECT_EQ(timers[0], &items[0]);
    EXPECT_EQ(timers[1], &items[5]);
    ASSERT_EQ(text_count, 1u);
    EXPECT_EQ(texts[0], &items[6]);
    ASSERT_EQ(gamebar_count, 2u);
    EXPECT_EQ(gamebars[0], &items[2]);
    EXPECT_EQ(gamebars[1], &items[7]);

    uItem *bar0 = &items[2];
    uItem *bar1 = &items[7];
    // Game bar ids start at 1, so a parent_idx of 0, as on a top-level item, means no bar.
    EXPECT_EQ(bar0->t.game_bar.game_bar_id, 1u);
    EXPECT_EQ(bar1->t.game_bar.game_bar_id, 2u);
    EXPECT_STREQ(bar0->common.window_title, "First bar");
    EXPECT_STREQ(bar1->common.window_title, "gamebar_1");
    // A game bar keeps no ini_group, while its attached items keep their own section names.
    EXPECT_EQ(bar0->common.ini_group, nullptr);
    EXPECT_STREQ(bar0->t.game_bar.filename, "bar.png");
    EXPECT_NE(bar0->t.game_bar.bar, nullptr);
    EXPECT_EQ(bar0->window.width, 120u);
    EXPECT_EQ(bar0->window.height, 40u);
    EXPECT_EQ(bar0->window.window_id, 0u);
    ASSERT_NE(bar0->window.window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(bar0->window.window), "First bar");
    ASSERT_EQ(bar0->t.game_bar.child_count, 4);
    ASSERT_EQ(bar1->t.game_bar.child_count, 1);
    // Attached items take the records straight after their bar, in the order the bar lists them.
    for (int j = 0; j < 4; j++) EXPECT_EQ(bar0->t.game_bar.attached_items[j], &items[3 + j]) << j;
    EXPECT_EQ(bar1->t.game_bar.attached_items[0], &items[8]);
    for (int i : {3, 4, 5, 6, 8}) {
        uItem *child = &items[i];
        uItem *bar = i == 8 ? bar1 : bar0;
        EXPECT_EQ(child->parent, bar) << i;
        EXPECT_EQ(child->parent_idx, bar->t.game_bar.game_bar_id) << i;
        // An attached item has no window or renderer of its own; GetWindow gives its bar's window,
        // where it is drawn.
        EXPECT_EQ(child->window.window, nullptr) << i;
        EXPECT_EQ(child->window.renderer, nullptr) << i;
        EXPECT_EQ(GetWindow(child), &bar->window) << i;
    }
    EXPECT_STREQ(items[4].common.ini_group, "gamebar_0_counter_1");
    EXPECT_STREQ(items[8].common.ini_group, "gamebar_1_counter_0");
    // An attached item's picture and atlas live in its game bar's renderer.
    EXPECT_NE(items[3].common.background, nullptr);
    EXPECT_NE(items[3].font.font, nullptr);
    // Loading g0c0's picture logs this line, since its game bar's window already exists.
    EXPECT_NE(where(log, "window is not null\n"), std::string::npos) << log;
    EXPECT_NE(items[6].t.text.texture, nullptr);
    EXPECT_EQ(items[0].parent, nullptr);
    EXPECT_EQ(items[0].parent_idx, 0u);
}

// Ten counters and seven timers make seventeen attached items, one past the limit of sixteen.
TEST_F(LoaderTest, AGameBarWithMoreThanSixteenAttachedItemsIsRefused) {
    make_picture("bar.png", 20, 20, solid_blue);
    std::string ini =
        "[tickboard_game]\ngamebar_count = 1\n[gamebar_0]\nbackground = bar.png\n"
        "counter_count = 10\ntimer_count = 7\n";
    for (int j = 0; j < 10; j++)
        ini += "[gamebar_0_counter_" + std::to_string(j) + "]\nname = c" + std::to_string(j) + "\n";
    for (int j = 0; j < 7; j++) {
        ini += "[gamebar_0_timer_" + std::to_string(j) + "]\nname = t" + std::to_string(j) + "\nfont = " + kMono + "\n";
    }
    ASSERT_EQ(load(ini), 1);
    size_t refused = where(log, "Gamebar gamebar_0 has 17 attached items");
    ASSERT_NE(refused, std::string::npos) << log;
    EXPECT_LT(refused, where(log, "Error loading game configs\n"));
    // The refused bar is left with no attached items, and it is the only record made.
    EXPECT_EQ(gamebars[0]->t.game_bar.child_count, 0);
    EXPECT_EQ(total_count, 1u);

    // Exactly sixteen fit.
    ini.replace(ini.find("timer_count = 7"), 15, "timer_count = 6");
    // With six timers the bar holds exactly sixteen, and the same file loads.
    ASSERT_EQ(load(ini), 0) << log;
    EXPECT_EQ(gamebars[0]->t.game_bar.child_count, 16);
}

// Each bar needs one record for itself and sixteen for its counters, so fifteen bars use 255
// records.
TEST_F(LoaderTest, AShowNeedingMoreThan256RecordsIsRefused) {
    make_picture("bar.png", 8, 8, solid_blue);
    // 16 game bars with 16 attached counters each need 272 records.
    std::string ini = "[tickboard_game]\ngamebar_count = 16\n";
    for (int g = 0; g < 16; g++) {
        std::string bar = "gamebar_" + std::to_string(g);
        ini += "[" + bar + "]\nbackground = bar.png\ncounter_count = 16\n";
        for (int j = 0; j < 16; j++) {
            ini += "[" + bar + "_counter_" + std::to_string(j) + "]\nname = c" + std::to_string(g) + "_" +
                   std::to_string(j) + "\n";
        }
    }
    ASSERT_EQ(load(ini), 1);
    // The sixteenth bar takes record 255, the last one, so its first counter finds no room.
    size_t refused = where(log, "No room for gamebar_15_counter_0: a show holds at most 256 items\n");
    ASSERT_NE(refused, std::string::npos) << log;
    EXPECT_LT(refused, where(log, "Error loading game configs\n"));
    EXPECT_EQ(GetLastIndex(), 256u);
    EXPECT_EQ(total_count, 256u);
    // Only the fifteen full bars loaded their counters: 15 × 16 = 240.
    EXPECT_EQ(counter_count, 240u);
    EXPECT_EQ(gamebars[15], &items[255]);
    EXPECT_EQ(gamebars[15]->t.game_bar.child_count, 0);
}

}  // namespace
