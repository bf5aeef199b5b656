// Keyboard shortcuts: the spelling of a shortcut, auto-repeat of a held key,
// and the checks of the [tickboard_hotkeys] section against a show's items.
#include <gtest/gtest.h>

#include <string>

#include "common/ini.h"
#include "common/logwrite.h"
#include "server/hotkeys.h"
#include "server/shortcut.h"
#include "tests/server/fixture.h"

namespace {

// One-letter aliases for the modifier bits keep the table rows short.
constexpr uint32_t C = SHORTCUT_CTRL, A = SHORTCUT_ALT, S = SHORTCUT_SHIFT, W = SHORTCUT_SUPER;

struct ShortcutCase {
    const char *text;
    uint32_t mods;
    int key;  // eKEY_NONE: refused, with reason
    const char *reason;
};

// Accepted spellings: names in any case, modifiers in any order, spaces around '+' and at either
// end, F1 through F24 and kp_0 through kp_9. Refused spellings include F0, F25, F09 and kp_10,
// which are not names. Each refusal is checked against its exact reason text.
const ShortcutCase shortcut_cases[] = {
    {"d", 0, 'd', nullptr},
    {"ctrl+alt+d", C | A, 'd', nullptr},
    {"Alt+CTRL+D", C | A, 'd', nullptr},
    {"shift+super+ctrl+alt+z", C | A | S | W, 'z', nullptr},
    {"ctrl + alt + 7", C | A, '7', nullptr},
    {"\tsuper+0 ", W, '0', nullptr},
    {"F1", 0, eKEY_F1, nullptr},
    {"shift+f9", S, eKEY_F1 + 8, nullptr},
    {"F24", 0, eKEY_F1 + 23, nullptr},
    {"kp_0", 0, eKEY_KP_0, nullptr},
    {"KP_9", 0, eKEY_KP_0 + 9, nullptr},
    {"ctrl+kp_plus", C, eKEY_KP_PLUS, nullptr},
    {"kp_minus", 0, eKEY_KP_MINUS, nullptr},
    {"kp_multiply", 0, eKEY_KP_MULTIPLY, nullptr},
    {"kp_divide", 0, eKEY_KP_DIVIDE, nullptr},
    {"kp_enter", 0, eKEY_KP_ENTER, nullptr},
    {"kp_period", 0, eKEY_KP_PERIOD, nullptr},
    {"space", 0, eKEY_SPACE, nullptr},
    {"Insert", 0, eKEY_INSERT, nullptr},
    {"delete", 0, eKEY_DELETE, nullptr},
    {"home", 0, eKEY_HOME, nullptr},
    {"end", 0, eKEY_END, nullptr},
    {"PageUp", 0, eKEY_PAGEUP, nullptr},
    {"pagedown", 0, eKEY_PAGEDOWN, nullptr},
    {"up", 0, eKEY_UP, nullptr},
    {"down", 0, eKEY_DOWN, nullptr},
    {"left", 0, eKEY_LEFT, nullptr},
    {"right", 0, eKEY_RIGHT, nullptr},
    {"pause", 0, eKEY_PAUSE, nullptr},
    {"ScrollLock", 0, eKEY_SCROLLLOCK, nullptr},
    // Refused.
    {"", 0, eKEY_NONE, "no key given"},
    {"  ", 0, eKEY_NONE, "no key given"},
    {"ctrl+alt", 0, eKEY_NONE, "no key after the modifiers"},
    {"ctrl+", 0, eKEY_NONE, "a name is missing: '+' at an end or twice in a row"},
    {"+d", 0, eKEY_NONE, "a name is missing: '+' at an end or twice in a row"},
    {"ctrl++d", 0, eKEY_NONE, "a name is missing: '+' at an end or twice in a row"},
    {"ctrl+dd", 0, eKEY_NONE, "unknown key or modifier name 'dd'"},
    {"control+d", 0, eKEY_NONE, "unknown key or modifier name 'control'"},
    {"F0", 0, eKEY_NONE, "unknown key or modifier name 'F0'"},
    {"F25", 0, eKEY_NONE, "unknown key or modifier name 'F25'"},
    {"F09", 0, eKEY_NONE, "unknown key or modifier name 'F09'"},
    {"kp_10", 0, eKEY_NONE, "unknown key or modifier name 'kp_10'"},
    {"page up", 0, eKEY_NONE, "unknown key or modifier name 'page up'"},
    {"enter", 0, eKEY_NONE, "unknown key or modifier name 'enter'"},
    {"ctrl+Ctrl+d", 0, eKEY_NONE, "modifier 'Ctrl' given twice"},
    {"d+ctrl", 0, eKEY_NONE, "modifier 'ctrl' after the key 'd'; the key comes last"},
    {"a+b", 0, eKEY_NONE, "two keys, 'a' and 'b'; a shortcut has one"},
};

TEST(Shortcut, SpellingTable) {
    for (const ShortcutCase &c : shortcut_cases) {
        SCOPED_TRACE(c.text);
        // The struct is pre-filled with a 0x5A pattern. A refusal must leave both fields
        // unchanged, and a success must leave the reason text alone.
        uShortcut s = {0x5A5A5A5A, 0x5A5A};
        std::string reason = "untouched";
        bool ok = parse_shortcut(c.text, &s, &reason);
        if (c.key == eKEY_NONE) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(reason, c.reason);
            EXPECT_EQ(s.mods, 0x5A5A5A5Au);
            EXPECT_EQ(s.key, 0x5A5A);
        } else {
            ASSERT_TRUE(ok) << reason;
            EXPECT_EQ(s.mods, c.mods);
            EXPECT_EQ(s.key, c.key);
            EXPECT_EQ(reason, "untouched");
        }
    }
    uShortcut s;
    std::string reason;
    // A null text is refused the same way as an empty one.
    EXPECT_FALSE(parse_shortcut(nullptr, &s, &reason));
    EXPECT_EQ(reason, "no key given");
}

TEST(Shortcut, KeyNamesReadBack) {
    // Every key's name reads back as that key, so a message naming it names
    // what the user can write.
    std::vector<int> keys;
    for (int c = 'a'; c <= 'z'; c++) keys.push_back(c);
    for (int c = '0'; c <= '9'; c++) keys.push_back(c);
    for (int n = 0; n < SHORTCUT_F_KEYS; n++) keys.push_back(eKEY_F1 + n);
    for (int n = 0; n <= 9; n++) keys.push_back(eKEY_KP_0 + n);
    for (int k = eKEY_KP_PLUS; k <= eKEY_SCROLLLOCK; k++) keys.push_back(k);
    // The expected total is 26 letters + 10 digits + 24 F keys + 10 keypad digits + the 19 named
    // keys from kp_plus through scrolllock, which form one contiguous range.
    EXPECT_EQ(keys.size(), 26u + 10u + 24u + 10u + 19u);
    for (int key : keys) {
        std::string name = shortcut_key_name(key);
        SCOPED_TRACE(name);
        uShortcut s;
        std::string reason;
        ASSERT_TRUE(parse_shortcut(name.c_str(), &s, &reason)) << reason;
        EXPECT_EQ(s.key, key);
        EXPECT_EQ(s.mods, 0u);
    }
    // F keys are named in upper case and keypad digits with a kp_ prefix. A key with no name gives
    // "?".
    EXPECT_EQ(shortcut_key_name(eKEY_F1 + 8), "F9");
    EXPECT_EQ(shortcut_key_name(eKEY_KP_0 + 3), "kp_3");
    EXPECT_EQ(shortcut_key_name(eKEY_NONE), "?");
}

TEST(Shortcut, SameInAnySpelling) {
    uShortcut a, b, c;
    std::string reason;
    ASSERT_TRUE(parse_shortcut("ctrl+alt+shift+F9", &a, &reason));
    ASSERT_TRUE(parse_shortcut("Shift + ALT+ctrl+f9", &b, &reason));
    ASSERT_TRUE(parse_shortcut("ctrl+alt+F9", &c, &reason));
    // Shortcuts compare by modifier bits and key, not by text. Dropping shift makes them differ.
    EXPECT_TRUE(same_shortcut(a, b));
    EXPECT_FALSE(same_shortcut(a, c));
}

// Only a new press fires. While a key is held, further presses do not fire, either as plain
// repeats or as a release followed by a press with the same timestamp (670, 710). A release at
// 1000 followed by a press at 1200 fires again. A release before any press is ignored.
TEST(KeyState, RepeatsAreNotNewPresses) {
    struct Step {
        bool press;
        uint32_t time;
        bool fires;  // for presses
    };
    struct Case {
        const char *what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"three presses",
         {{true, 10, true}, {false, 20, false}, {true, 30, true}, {false, 40, false}, {true, 50, true}}},
        {"held, detectable repeat",
         {{true, 10, true}, {true, 670, false}, {true, 710, false}, {false, 1000, false}, {true, 1200, true}}},
        {"held, repeat as release and press",
         {{true, 10, true},
          {false, 670, false},
          {true, 670, false},
          {false, 710, false},
          {true, 710, false},
          {false, 1000, false},
          {true, 1200, true}}},
        {"a release alone before any press", {{false, 5, false}, {true, 6, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uKeyState s = {false, false, 0};
        int n = 0;
        for (const Step &step : c.steps) {
            SCOPED_TRACE(n++);
            if (step.press)
                EXPECT_EQ(key_state_press(&s, step.time), step.fires);
            else
                key_state_release(&s, step.time);
        }
    }
}

// The tables hold one timer, clock, and one counter, deaths, for entries to name. Logging goes to
// stderr so that each load's messages can be captured.
class HotkeysLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(make_tables());
        add_timer("clock", 0);
        add_counter("deaths", 0);
        LogWrite_Startup(0, LOG_INFO | LOG_ERROR | LOG_STDERR, 0);
    }
    void TearDown() override {
        hotkeys_release();
        shutdown_counters_and_timers();
        LogWrite_Shutdown();
    }
    // Loads the text as a game document; the log it wrote goes to *err.
    bool load(const std::string &text, std::string *err) {
        INIFILE *doc = INI_loadbuff(text.c_str(), static_cast<uint32_t>(text.size()));
        EXPECT_NE(doc, nullptr);
        testing::internal::CaptureStderr();
        // The document is parsed from the text. "show.ini" serves only as the file name in
        // messages.
        bool ok = hotkeys_load(doc, "show.ini");
        *err = testing::internal::GetCapturedStderr();
        INI_unload(doc);
        return ok;
    }
};

// A document without the section, or with only empty entries, loads 0 shortcuts. All twelve
// command words shown are accepted. A second section of the same name, in any case, adds to the
// first. An empty F1 is dropped before the duplicate check, so f1 is free.
TEST_F(HotkeysLoadTest, GoodSectionsLoadEveryShortcut) {
    struct Case {
        const char *text;
        size_t count;
    };
    const Case cases[] = {
        {"[tickboard_game]\n", 0},
        {"[tickboard_hotkeys]\n", 0},
        {"[tickboard_hotkeys]\nF9 =\nF10 = \n", 0},
        {"[tickboard_hotkeys]\nctrl+alt+d = counter_inc|deaths\nF9 = timer_toggle|clock\n"
         "shift+F9 = timer_reset|clock\nkp_0 = counter_set_random|deaths|1|6\nkp_1 = counter_add|deaths|-5\n"
         "kp_2 = timer_set|clock|60000\nkp_3 = start_all_timers\nkp_4 = stop_all_timers\nkp_5 = flush\n"
         "pause = shutdown\nkp_6 = counter_clear|deaths\nkp_7 = counter_set|deaths|7\n",
         12},
        // Section names ignore case; a second section of that name counts too.
        {"[TickBoard_HotKeys]\nF1 = counter_inc|deaths\n[other]\nF2 = nothing\n[tickboard_hotkeys]\n"
         "F3 = counter_dec|deaths\n",
         2},
        // An empty entry is absent, so it clashes with nothing.
        {"[tickboard_hotkeys]\nF1 =\nf1 = flush\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string err;
        EXPECT_TRUE(load(c.text, &err)) << err;
        EXPECT_EQ(err, "");
        EXPECT_EQ(hotkeys_count(), c.count);
    }
}

// Each bad entry follows a valid F1 line, and the load fails with no shortcut kept, not even F1.
// Shortcut clashes are found in any spelling, while item names and command words must match case
// exactly. Commands that answer a sender are refused. The long name makes a command of 12 + 120 =
// 132 bytes, over the 128 limit.
TEST_F(HotkeysLoadTest, BadEntriesFailTheLoadAndKeepNoShortcut) {
    std::string long_name(120, 'x');
    struct Case {
        std::string lines;
        std::string message;  // after "Game file 'show.ini', "
    };
    const Case cases[] = {
        {"ctrl+alt+q2 = flush\n", "shortcut 'ctrl+alt+q2': unknown key or modifier name 'q2'"},
        {"meta+q = flush\n", "shortcut 'meta+q': unknown key or modifier name 'meta'"},
        {"ctrl+alt+d = flush\nALT + Ctrl + D = shutdown\n",
         "shortcut 'ALT + Ctrl + D': the same shortcut as 'ctrl+alt+d'"},
        {"F9 = flush\nf9 = flush\n", "shortcut 'f9': the same shortcut as 'F9'"},
        {"F9 = counter_inc|Deaths\n",
         "shortcut 'F9': 'counter_inc|Deaths' names no item of the show: no counter or timer is named 'Deaths'"},
        {"F9 = counter_inc|clock\n", "shortcut 'F9': 'counter_inc|clock' is not a valid counter_inc command"},
        {"F9 = timer_start|deaths\n", "shortcut 'F9': 'timer_start|deaths' is not a valid timer_start command"},
        {"F9 = counter_inc\n", "shortcut 'F9': 'counter_inc' is not a valid counter_inc command"},
        {"F9 = flush|deaths\n", "shortcut 'F9': 'flush|deaths' is not a valid flush command"},
        {"F9 = counter_add|deaths|+\n", "shortcut 'F9': 'counter_add|deaths|+' is not a valid counter_add command"},
        {"F9 = Flush\n", "shortcut 'F9': 'Flush' is not a command: no command word 'Flush'"},
        {"F9 = hello\n", "shortcut 'F9': 'hello' answers a sender, and a key press has none"},
        {"F9 = get|deaths\n", "shortcut 'F9': 'get|deaths' answers a sender, and a key press has none"},
        {"F9 = get|nobody\n", "shortcut 'F9': 'get|nobody' answers a sender, and a key press has none"},
        {"F9 = counter_inc|" + long_name + "\n",
         "shortcut 'F9': the command is longer than the 128 bytes of a datagram"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        std::string err;
        EXPECT_FALSE(load("[tickboard_hotkeys]\nF1 = flush\n" + c.lines, &err));
        // The error names the file and the offending shortcut, and it is followed by the general
        // load-failure line.
        EXPECT_NE(err.find(") : Game file 'show.ini', " + c.message + "\nError loading game configs\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(hotkeys_count(), 0u);
    }
}

TEST_F(HotkeysLoadTest, GrabWithoutAWindowSystemSaysSoOnceAndTakesNoEvent) {
    std::string err;
    ASSERT_TRUE(load("[tickboard_hotkeys]\nF9 = timer_toggle|clock\n", &err)) << err;
    // The tests run on SDL's dummy driver, whose video is not started here.
    testing::internal::CaptureStderr();
    // No video is started, so grabbing logs a single line saying shortcuts are off, and it leaves
    // nothing grabbed.
    hotkeys_grab();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Keyboard shortcuts are off: ", 0), 0u) << err;
    // The first newline is also the last character, so exactly one line was logged.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = SDL_SYSWMEVENT;
    std::string command = "untouched";
    // With nothing grabbed, neither a window-system event nor a key press is taken, and the
    // command text stays as it was.
    EXPECT_FALSE(hotkeys_take_event(&e, &command));
    e.type = SDL_KEYDOWN;
    EXPECT_FALSE(hotkeys_take_event(&e, &command));
    EXPECT_EQ(command, "untouched");
}

}  // namespace
