// The sender allow-list, the autosave switch's values and saves that keep
// what the user wrote into the game file meanwhile.
#include <arpa/inet.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "server/allow.h"
#include "server/commands.h"
#include "server/loop.h"
#include "server/safekeeping.h"

namespace {

// The first octet becomes the high byte, so ip(192,168,1,0) is 0xC0A80100 in host order.
uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

struct AllowCase {
    const char *list;
    std::vector<uint32_t> inside;
    std::vector<uint32_t> outside;
};

TEST(AllowList, ParsesAndMatches) {
    const std::vector<AllowCase> cases = {
        {"127.0.0.1", {ip(127, 0, 0, 1)}, {ip(127, 0, 0, 2), ip(128, 0, 0, 1)}},
        {" 127.0.0.1 ,\t192.168.1.0/24 ",
         {ip(127, 0, 0, 1), ip(192, 168, 1, 0), ip(192, 168, 1, 255)},
         {ip(192, 168, 2, 1), ip(192, 168, 0, 255), ip(127, 0, 0, 2)}},
        // Host bits in a block are ignored.
        {"10.1.2.3/8", {ip(10, 0, 0, 0), ip(10, 255, 255, 255)}, {ip(11, 0, 0, 0), ip(9, 255, 255, 255)}},
        {"0.0.0.0/0", {ip(0, 0, 0, 0), ip(255, 255, 255, 255), ip(127, 0, 0, 2)}, {}},
        {"192.168.1.7/32", {ip(192, 168, 1, 7)}, {ip(192, 168, 1, 6), ip(192, 168, 1, 8)}},
        {"172.16.0.0/12", {ip(172, 31, 255, 255), ip(172, 16, 0, 0)}, {ip(172, 32, 0, 0), ip(172, 15, 255, 255)}},
        {"127.0.0.1,,", {ip(127, 0, 0, 1)}, {ip(127, 0, 0, 3)}},
        // Empty: every sender.
        {"", {ip(1, 2, 3, 4), ip(127, 0, 0, 2)}, {}},
        {" , ", {ip(1, 2, 3, 4)}, {}},
    };
    for (const AllowCase &c : cases) {
        SCOPED_TRACE(c.list);
        std::vector<uAllowEntry> list;
        std::string bad = "untouched";
        ASSERT_TRUE(allow_parse(c.list, &list, &bad));
        for (uint32_t a : c.inside) EXPECT_TRUE(allow_match(list, a)) << std::hex << a;
        for (uint32_t a : c.outside) EXPECT_FALSE(allow_match(list, a)) << std::hex << a;
    }
}

TEST(AllowList, RefusesBadEntriesNamingThem) {
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"127.0.0.1, 10.0.0.0/33", "10.0.0.0/33"},
        {"localhost", "localhost"},
        {"256.0.0.1", "256.0.0.1"},
        {"1.2.3", "1.2.3"},
        {"1.2.3.4.5", "1.2.3.4.5"},
        {"1.2.3.4/", "1.2.3.4/"},
        {"1.2.3.4/-1", "1.2.3.4/-1"},
        {"1.2.3.4/08", "1.2.3.4/08"},
        {"01.2.3.4", "01.2.3.4"},  // octal or decimal? refused rather than guessed
        {"+1.2.3.4", "+1.2.3.4"},
        {" 1.2.3.4 x ", "1.2.3.4 x"},
        {"1.2.3.4;5.6.7.8", "1.2.3.4;5.6.7.8"},
        {"::1", "::1"},
        {"1.2.3.4 , junk , 5.6.7.8", "junk"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        std::vector<uAllowEntry> list;
        // A null pointer for the bad-entry text is accepted when parsing succeeds.
        ASSERT_TRUE(allow_parse("9.9.9.9", &list, nullptr));
        std::string bad;
        EXPECT_FALSE(allow_parse(c.first, &list, &bad));
        EXPECT_EQ(bad, c.second);
        // The list in force stays as it was.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_TRUE(allow_match(list, ip(9, 9, 9, 9)));
    }
}

TEST(AllowList, ServerListDropsOutsiders) {
    std::string bad;
    std::vector<uAllowEntry> list;
    ASSERT_TRUE(allow_parse("127.0.0.1", &list, &bad));
    // SDL_net gives addresses in network byte order.
    uint32_t local = htonl(ip(127, 0, 0, 1)), other = htonl(ip(127, 0, 0, 2));
    EXPECT_TRUE(sender_allowed(list, local, htons(4000)));
    EXPECT_FALSE(sender_allowed(list, other, htons(4000)));
    list.clear();
    // An empty list lets in the sender the one-entry list refused.
    EXPECT_TRUE(sender_allowed(list, other, htons(4000)));
}

// Only plain decimal from 0 to 3600 is accepted. "4294967301" is 2^32+5 and must be refused rather
// than wrapped to 5, and a refusal keeps the preset 7.
TEST(Autosave, SecondsArePlainDecimalUpTo3600) {
    const std::vector<std::pair<const char *, uint32_t>> good = {{"0", 0}, {"1", 1}, {"30", 30}, {"3600", 3600}};
    for (const auto &g : good) {
        uint32_t v = 99999;
        ServerOptions opts;
        uArgument follower{};
        follower.arg = const_cast<char *>(g.first);
        EXPECT_TRUE(arg_SetAutosave(&opts, nullptr, &follower)) << g.first;
        v = opts.autosave_seconds;
        EXPECT_EQ(v, g.second);
    }
    for (const char *bad : {"", "3601", "-1", "+5", "05", " 5", "5 ", "0x10", "5s", "4294967301", "1e3"}) {
        ServerOptions opts;
        opts.autosave_seconds = 7;
        uArgument follower{};
        follower.arg = const_cast<char *>(bad);
        EXPECT_FALSE(arg_SetAutosave(&opts, nullptr, &follower)) << bad;
        EXPECT_EQ(opts.autosave_seconds, 7u) << bad;
    }
}

// This is the game file as it stands when the document is opened.
const char *kLoaded =
    "[tickboard_game]\n"
    "counter_count = 1\n"
    "[counter_score]\n"
    "name = score\n"
    "current_counter = 0x1\n"
    "[timer_clock]\n"
    "name = clock\n";

class SafekeepingTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path;

    // The file must exist before open_game_document reads it, and the document must be open before
    // safekeeping starts and any save runs.
    void SetUp() override {
        make_tables();
        clock = add_timer("clock", 90000);
        score = add_counter("score", 1);
        path = dir.file("game.ini");
        write(kLoaded);
        ASSERT_TRUE(open_game_document(path.c_str()));
        safekeeping_start(0, FRAME_MS);
    }
    void TearDown() override { shutdown_server(); }
    void write(const std::string &text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Only op is filled in. The other fields stay at -1, as the word-only commands leave them.
    static void run(int32_t op) {
        uCommandDetail d{op, -1, -1, -1};
        process_command(&d);
    }
    uItem *clock = nullptr, *score = nullptr;
};

// Only current_counter and current_time cross over: the name change in memory stays out. Hand
// comments and added keys are kept, the stranger section is dropped, and the missing timer_clock
// section is appended. Saving puts a blank line after each section.
TEST_F(SafekeepingTest, MergeWritesOnlyTheServersValues) {
    const char *from_text =
        "[counter_score]\nname = renamed in memory\ncurrent_counter = 0x2A\n[timer_clock]\ncurrent_time = 0x10\n"
        "[counter_stranger]\ncurrent_counter = 0x9\n";
    INIFILE *from = INI_loadbuff(from_text, static_cast<uint32_t>(strlen(from_text)));
    const char *disk_text =
        "# mine\n[tickboard_game]\ncounter_count = 1\n# still mine\n[counter_score]\nname = score\n"
        "caption = added by hand\ncurrent_counter = 0x1\n[text_0]\ntext = new\n";
    INIFILE *into = INI_loadbuff(disk_text, static_cast<uint32_t>(strlen(disk_text)));
    merge_values(from, into);
    std::string out_path = dir.file("merged.ini");
    ASSERT_EQ(INI_save(out_path.c_str(), into), 0);
    EXPECT_EQ(read_file(out_path),
              "# mine\n[tickboard_game]\ncounter_count = 1\n\n# still mine\n[counter_score]\nname = score\n"
              "caption = added by hand\ncurrent_counter = 0x2A\n\n[text_0]\ntext = new\n\n"
              "[timer_clock]\ncurrent_time = 0x10\n\n");
    INI_unload(from);
    INI_unload(into);
}

TEST_F(SafekeepingTest, UnchangedFileIsSavedFromTheDocument) {
    score->t.counter.counter = 5;
    run(eCMD_FLUSH);
    // 0x15F90 is 90000, the clock's time given in SetUp.
    EXPECT_EQ(read_file(path),
              "[tickboard_game]\ncounter_count = 1\n\n[counter_score]\nname = score\ncurrent_counter = 0x5\n\n"
              "[timer_clock]\nname = clock\ncurrent_time = 0x15F90\n\n");
}

// The file is rewritten before the save, so this save must merge into the user's version rather
// than overwrite it with the loaded text.
TEST_F(SafekeepingTest, EditsMadeMeanwhileSurviveEverySave) {
    write("# a note\n[tickboard_game]\ncounter_count = 1\n[counter_score]\nname = score\ncaption = by hand\n");
    score->t.counter.counter = 7;
    run(eCMD_FLUSH);
    std::string first = read_file(path);
    EXPECT_EQ(first,
              "# a note\n[tickboard_game]\ncounter_count = 1\n\n[counter_score]\nname = score\ncaption = by hand\n"
              "current_counter = 0x7\n\n[timer_clock]\ncurrent_time = 0x15F90\n\n");
    // The merged file is the document now: the next save keeps the edits
    // without reading the file again.
    score->t.counter.counter = 8;
    run(eCMD_FLUSH);
    std::string second = first;
    second.replace(second.find("0x7"), 3, "0x8");
    EXPECT_EQ(read_file(path), second);
}

// A file without the game section is refused and left byte for byte as it was. The section name is
// matched without regard to case, so "[TickBoard_Game]" counts again, and both items' sections are
// appended to it.
TEST_F(SafekeepingTest, FileThatIsNoLongerAGameFileIsLeftAlone) {
    const std::string junk = "this is not\nan ini file at all\n";
    write(junk);
    score->t.counter.counter = 3;
    EXPECT_FALSE(save_game_document());
    EXPECT_EQ(read_file(path), junk);
    // Once it is a game file again, the values reach it.
    write("[TickBoard_Game]\n");
    run(eCMD_FLUSH);
    EXPECT_EQ(read_file(path),
              "[TickBoard_Game]\n\n[timer_clock]\ncurrent_time = 0x15F90\n\n"
              "[counter_score]\ncurrent_counter = 0x3\n\n");
}

// A directory at the file's path makes the save fail. Once it is removed, the save succeeds again.
TEST_F(SafekeepingTest, FolderWhereTheFileWasFailsThenTheNextSaveWorks) {
    ASSERT_EQ(remove(path.c_str()), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    score->t.counter.counter = 4;
    EXPECT_FALSE(save_game_document());
    ASSERT_EQ(rmdir(path.c_str()), 0);
    run(eCMD_FLUSH);  // the file is gone: the document is written whole
    EXPECT_NE(read_file(path).find("name = score\ncurrent_counter = 0x4\n"), std::string::npos) << read_file(path);
}

}  // namespace
