#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "common/platform.h"
#include "common/utils.h"
#include "tests/common/ini_test_util.h"

namespace {

class Platform : public TempDirTest {
protected:
    // Creates a temporary file for target and closes it; its path.
    std::string make_temp(const std::string &target) {
        std::string tmp;
        FILE *fp = plat_create_temp_beside(target.c_str(), &tmp);
        EXPECT_NE(fp, nullptr) << target;
        if (fp != nullptr) fclose(fp);
        return tmp;
    }
};

// The Windows build makes the same names; the Wine test checks none is left.
TEST_F(Platform, TemporaryFileIsHiddenBesideTheTargetAndNamedAfterIt) {
    std::string tmp = make_temp(path("game.ini"));
    ASSERT_EQ(tmp.substr(0, dir.size() + 1), dir + "/");
    EXPECT_TRUE(std::regex_match(tmp.substr(dir.size() + 1), std::regex(R"(\.game\.ini\.tmp-[A-Za-z0-9]{6})"))) << tmp;
    EXPECT_TRUE(plat_exists(tmp.c_str()));
    EXPECT_FALSE(plat_exists(path("game.ini").c_str())) << "the target is not made";
}

TEST_F(Platform, TemporaryFileForABareNameIsInTheWorkingFolder) {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string tmp = make_temp("bare.ini");
    ASSERT_EQ(chdir(here), 0);
    EXPECT_TRUE(std::regex_match(tmp, std::regex(R"(\.bare\.ini\.tmp-[A-Za-z0-9]{6})"))) << tmp;
    EXPECT_EQ(entries(), std::vector<std::string>{tmp});
}

TEST_F(Platform, TemporaryFilesNeverShareAName) {
    std::set<std::string> names;
    for (int i = 0; i < 20; i++) names.insert(make_temp(path("game.ini")));
    EXPECT_EQ(names.size(), 20u);
}

TEST_F(Platform, TemporaryFileTakesTheTargetsPermissionBits) {
    std::string target = path("game.ini");
    write_file(target, "x");
    ASSERT_EQ(chmod(target.c_str(), 0604), 0);
    struct stat st;
    ASSERT_EQ(stat(make_temp(target).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST_F(Platform, NoTemporaryFileInAMissingFolder) {
    std::string tmp = "unchanged";
    EXPECT_EQ(plat_create_temp_beside(path("absent/game.ini").c_str(), &tmp), nullptr);
    EXPECT_EQ(tmp, "unchanged");
    EXPECT_TRUE(entries().empty());
}

TEST_F(Platform, ReplaceSwapsInTheNewFile) {
    std::string target = path("game.ini");
    write_file(target, "old");
    std::string tmp;
    FILE *fp = plat_create_temp_beside(target.c_str(), &tmp);
    ASSERT_NE(fp, nullptr);
    fputs("new\n", fp);
    EXPECT_TRUE(plat_sync(fp));
    fclose(fp);
    EXPECT_TRUE(plat_replace(tmp.c_str(), target.c_str()));
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"game.ini"});
}

TEST_F(Platform, FailedReplaceLeavesBothAlone) {
    // A folder with something in it cannot be replaced by a file.
    std::string target = path("game.ini");
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    write_file(target + "/inside", "kept");
    std::string tmp = make_temp(target);
    EXPECT_FALSE(plat_replace(tmp.c_str(), target.c_str()));
    EXPECT_EQ(read_file(target + "/inside"), "kept");
    EXPECT_TRUE(plat_exists(tmp.c_str()));
    plat_remove(tmp.c_str());
    EXPECT_FALSE(plat_exists(tmp.c_str()));
    unlink((target + "/inside").c_str());
    rmdir(target.c_str());
}

TEST_F(Platform, SaveTargetFollowsSymbolicLinks) {
    write_file(path("real.ini"), "x");
    ASSERT_EQ(symlink("real.ini", path("link.ini").c_str()), 0);
    char *real = realpath(path("real.ini").c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(plat_save_target(path("link.ini").c_str()), real);
    free(real);
    EXPECT_EQ(plat_save_target(path("missing.ini").c_str()), path("missing.ini"));
}

TEST(PlatformText, CaseInsensitiveCompareAndSeparators) {
    EXPECT_EQ(ascii_casecmp("Deaths", "dEATHS"), 0);
    EXPECT_LT(ascii_casecmp("abc", "ABD"), 0);
    EXPECT_GT(ascii_casecmp("b", "A"), 0);
    EXPECT_TRUE(plat_is_separator('/'));
    EXPECT_FALSE(plat_is_separator('\\')) << "a backslash is part of a Linux file name";
    EXPECT_FALSE(plat_is_separator(':'));
}

TEST_F(Platform, OpenAndExistence) {
    write_file(path("a.txt"), "hello");
    FILE *fp = plat_fopen(path("a.txt").c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    char buf[8] = {};
    EXPECT_EQ(fread(buf, 1, sizeof(buf), fp), 5u);
    fclose(fp);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(plat_fopen(path("b.txt").c_str(), "rb"), nullptr);
    EXPECT_TRUE(plat_exists(dir.c_str()));
    EXPECT_FALSE(plat_exists(path("b.txt").c_str()));
}

// A console window that closes with its program: only a double-click gives
// one (the program alone on its console, its streams on it), and only an
// end with the help or a failure has something left to read.
TEST(PlatformConsole, WaitsForEnterOnlyWhenAloneOnItsConsoleAfterAFailure) {
    struct Case {
        int status;
        unsigned long processes;
        bool on_console;
        bool holds;
    } cases[] = {
        {1, 1, true, true},     // double-click, the show fails to load
        {-1, 1, true, true},    // double-click with no arguments: the help
        {255, 1, true, true},   // the help's status as a byte
        {0, 1, true, false},    // a normal stop closes the window at once
        {1, 2, true, false},    // Command Prompt or script: its console lives on
        {-1, 3, true, false},   // a batch file started by another one
        {1, 0, true, false},    // no console at all (a service, a detached start)
        {1, 1, false, false},   // streams redirected: nobody reads that window
        {-1, 1, false, false},  // ... nor after the help
    };
    for (const Case &c : cases)
        EXPECT_EQ(plat_should_hold_console(c.status, c.processes, c.on_console), c.holds)
            << "status " << c.status << ", " << c.processes << " processes, on console " << c.on_console;
}

// A terminal outlives its programs: nothing is printed and nothing waited for.
TEST(PlatformConsole, HoldsNothingOnLinux) {
    testing::internal::CaptureStdout();
    plat_hold_console_before_exit(1);
    plat_hold_console_before_exit(-1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
