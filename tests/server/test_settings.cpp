// The settings file, the "-p" handler, path clean-up and frame pacing.
#include <cstdlib>
#include <string>

#include "fixture.h"
#include "server/paths.h"
#include "server/loop.h"
#include "server/settings.h"

namespace {

// Checks the server's settings code: depathsep_string rewrites a path in place, arg_SetPort parses
// the word after "-p", load_settings reads server.ini or creates it on first start, arg_SetLive
// turns live mode on, and frame_delay picks the sleep between frames. The LoadDefaultsTest fixture
// points HOME and XDG_DATA_HOME into a fresh TempDir before each test, so load_settings reads and
// writes only there. Every table row gets new ServerOptions, so no state carries from one row to
// the next.
TEST(DepathsepString, NormalisesSeparators) {
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"C:\\Shows\\\\fonts\\x.ttf", "C:/Shows/fonts/x.ttf"},
        {"\\\\server\\share\\x.png", "\\\\server/share/x.png"},
        {"a//b", "a/b"},
        {"a/./b", "a/b"},
        {"a///b", "a//b"},
        {"a/././b", "a/./b"},
        {"./fonts/x.ttf", "./fonts/x.ttf"},
        {"fonts/", "fonts/"},
        {"a/.", "a/."},
        {"", ""},
    };
    // The rows show one pass with no rescan: backslashes become '/', each '//' or '/./' shrinks to
    // '/', so "a///b" keeps "a//b"; a leading share prefix, a leading "./", and a trailing "/" or
    // "/." stay as they are.
    for (const Case &c : cases) {
        std::string buf = c.in;
        // The rewrite happens in the caller's buffer, and the same pointer must come back.
        EXPECT_EQ(depathsep_string(&buf[0]), &buf[0]);
        EXPECT_STREQ(buf.c_str(), c.out) << "from " << c.in;
    }
    // A null buffer is allowed and comes back as null.
    EXPECT_EQ(depathsep_string(nullptr), nullptr);
}

TEST(ArgSetPort, AcceptsPlainDecimalPortsOnly) {
    struct Case {
        const char *text;
        bool accepted;
        uint16_t port;
    } cases[] = {
        {"7", true, 7},       {"32600", true, 32600},   {"65535", true, 65535}, {"0", true, 0},   {"65536", false, 0},
        {"98304", false, 0},  {"4294967296", false, 0}, {"007", false, 0},      {"+7", false, 0}, {"0x7EF4", false, 0},
        {"32,500", false, 0}, {" 7", false, 0},         {"7 ", false, 0},       {"", false, 0},
    };
    // Port starts at 1111, so a refused text is seen to leave it alone; only plain decimal 0 to
    // 65535 passes, and 65536 or 4294967296 are refused, not wrapped.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ServerOptions opts;
        opts.port = 1111;
        char *text = strdup(c.text);
        uArgument follower{};
        follower.arg = text;
        EXPECT_EQ(arg_SetPort(&opts, nullptr, &follower), c.accepted);
        EXPECT_EQ(opts.port, c.accepted ? c.port : 1111);
        free(text);
    }
    ServerOptions opts;
    opts.port = 1111;
    // With no word after "-p", the handler fails and the port stays.
    EXPECT_FALSE(arg_SetPort(&opts, nullptr, nullptr));
    EXPECT_EQ(opts.port, 1111);
}

class LoadDefaultsTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        // load_settings finds its folder under XDG_DATA_HOME, at the path settings_folder builds.
        setenv("HOME", dir.path.c_str(), 1);
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        // A set SYSTEMROOT adds a fontdir line to a first-start file, and one test sets it, so it
        // is cleared before and after each test.
        unsetenv("SYSTEMROOT");
    }
    void TearDown() override { unsetenv("SYSTEMROOT"); }
    std::string settings_folder() const { return dir.file("data") + "/PlumHarborLabs/tickboard"; }
    std::string settings_path() const { return settings_folder() + "/server.ini"; }
    void write_settings(const std::string &text) { ASSERT_TRUE(write_file(settings_path(), text)); }
};

// With no file, the defaults are used and written out: port 32500, no folders.
TEST_F(LoadDefaultsTest, FirstStartCreatesTheFile) {
    ServerOptions opts;
    load_settings(&opts);
    EXPECT_EQ(opts.port, 32500);
    EXPECT_FALSE(opts.font_dir.has_value());
    EXPECT_FALSE(opts.image_dir.has_value());
    EXPECT_EQ(read_file(settings_path()), "[tickboard_server]\nport = 32500\n\n");
}

TEST_F(LoadDefaultsTest, FirstStartWithSystemRootNamesItsFonts) {
    // The fontdir is SYSTEMROOT plus "\fonts", and it keeps its backslashes in the file and in
    // font_dir.
    setenv("SYSTEMROOT", "C:\\Windows", 1);
    ServerOptions opts;
    load_settings(&opts);
    EXPECT_EQ(read_file(settings_path()), "[tickboard_server]\nport = 32500\nfontdir = C:\\Windows\\fonts\n\n");
    ASSERT_TRUE(opts.font_dir.has_value());
    EXPECT_EQ(*opts.font_dir, "C:\\Windows\\fonts");
    EXPECT_FALSE(opts.image_dir.has_value());
}

// The port accepts hex, so 0x7EF5 gives 32501, and 70000 is clamped to 65535; an empty fontdir
// stays unset; names match in any case; another section gives the default port.
TEST_F(LoadDefaultsTest, ExistingFileGivesPortAndFolders) {
    struct Case {
        const char *text;
        uint16_t port;
        const char *font;  // null: unset
        const char *image;
    } cases[] = {
        {"[tickboard_server]\nport = 0x7EF5\nfontdir = /srv/fonts\nimagedir = /srv/img\n", 32501, "/srv/fonts",
         "/srv/img"},
        {"[tickboard_server]\nport = 70000\nfontdir =\n", 65535, nullptr, nullptr},
        {"[TICKBOARD_SERVER]\nPort = 40000\n", 40000, nullptr, nullptr},
        {"[other]\nport = 40000\n", 32500, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        write_settings(c.text);
        ServerOptions opts;
        load_settings(&opts);
        EXPECT_EQ(opts.port, c.port);
        EXPECT_EQ(opts.font_dir.value_or("(unset)"), c.font != nullptr ? c.font : "(unset)");
        EXPECT_EQ(opts.image_dir.value_or("(unset)"), c.image != nullptr ? c.image : "(unset)");
        // The server never rewrites an existing settings file.
        EXPECT_EQ(read_file(settings_path()), c.text);
    }
}

// Only "yes", in any case, sets live.
TEST_F(LoadDefaultsTest, LiveKeyTurnsLiveModeOnOnlyForYes) {
    struct Case {
        const char *text;
        bool live;
    } cases[] = {
        {"[tickboard_server]\nlive = yes\n", true},
        {"[tickboard_server]\nLive = YES\n", true},
        {"[tickboard_server]\nlive = no\n", false},
        {"[tickboard_server]\nlive =\n", false},
        {"[tickboard_server]\nport = 32500\n", false},
        {"[tickboard_server]\nlive = maybe\n", false},
        {"[other]\nlive = yes\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        write_settings(c.text);
        ServerOptions opts;
        load_settings(&opts);
        EXPECT_EQ(opts.live, c.live);
    }
}

TEST(ArgSetLive, SwitchesLiveModeOn) {
    ServerOptions opts;
    EXPECT_TRUE(arg_SetLive(&opts, nullptr, nullptr));
    EXPECT_TRUE(opts.live);
}

// The sleep is 250 minus the ms from ts to ts2, floored at 100: 40 ms of work gives 210, 149 gives
// 101, 150 or 900 give 100, and 0 gives 250.
TEST(FrameDelay, SleepsTheRestOfA250msFrameButAtLeast100ms) {
    struct Case {
        uint64_t ts, ts2;
        uint32_t sleep;
    } cases[] = {{1000, 1040, 210}, {1000, 1149, 101}, {1000, 1150, 100}, {1000, 1900, 100}, {5, 5, 250}};
    for (const Case &c : cases) EXPECT_EQ(frame_delay(c.ts, c.ts2), c.sleep) << c.ts2 - c.ts << " ms of work";
}

}  // namespace
