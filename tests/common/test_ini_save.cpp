/*
 * Tests how INI_save writes files on POSIX systems. A failed write must leave the old file
 * unchanged and no temporary behind. The byte order mark, permission bits and symbolic links must
 * be kept, and errno must carry the failure reason. A later successful save removes leftover
 * temporaries from earlier interrupted saves. Write failures are forced by running INI_save in a
 * forked child with a small RLIMIT_FSIZE, and entries() lists the scratch folder so each test can
 * check that nothing extra was created.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/ini.h"
#include "tests/common/ini_test_util.h"

namespace {

class IniSave : public TempDirTest {
protected:
    // A document whose saved text is far longer than limit bytes.
    static INIFILE *big_document() {
        INIFILE *f = INI_EmptyINF();
        // 200 items of the form keyN = some value save to several kilobytes, far over the 100-byte
        // limit used below.
        for (int i = 0; i < 200; i++) INI_UpdateItem(f, "game", ("key" + std::to_string(i)).c_str(), "some value");
        return f;
    }
    // INI_save in a child whose file size limit is limit bytes (SIGXFSZ
    // ignored, so writes fail with EFBIG); the child's result, or -1.
    static int save_with_size_limit(const std::string &p, INIFILE *f, rlim_t limit) {
        // Flushes pending stdio output before fork, so the child does not inherit unwritten
        // buffers.
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            // With SIGXFSZ ignored, writes past the limit fail with EFBIG instead of killing the
            // child.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit rl = {limit, limit};
            // 99 marks a failed setrlimit, distinct from INI_save's 0 or 1.
            if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(99);
            // _exit skips the child's stdio flushing and exit handlers, so INI_save's return value
            // becomes the exit status untouched.
            _exit(INI_save(p.c_str(), f));
        }
        int status = 0;
        // A failed fork, a failed wait or a child ended by a signal each report -1.
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
};

TEST_F(IniSave, ByteOrderMarkIsWrittenBackOnlyWhenReadIn) {
    // A mark that was read in is written again at the front; a document loaded without one is
    // saved without it.
    INIFILE *marked = load_text("\xEF\xBB\xBF[g]\na = 1\n");
    EXPECT_EQ(saved(marked), "\xEF\xBB\xBF[g]\na = 1\n\n");
    INI_unload(marked);
    INIFILE *plain = load_text("[g]\na = 1\n");
    EXPECT_EQ(saved(plain), "[g]\na = 1\n\n");
    INI_unload(plain);
}

TEST_F(IniSave, FailedWriteKeepsOldFile) {
    const std::string old_text = "# keep me\n[game]\nscore = 12\n\n";
    std::string p = path("game.ini");
    write_file(p, old_text);
    INIFILE *f = big_document();
    // Under the 100-byte limit the save returns 1, the file keeps its old bytes and only game.ini
    // remains.
    EXPECT_EQ(save_with_size_limit(p, f, 100), 1);
    EXPECT_EQ(read_file(p), old_text);
    EXPECT_EQ(entries(), (std::vector<std::string>{"game.ini"})) << "temporary file left behind";
    // A limit the document fits in lets the same save through.
    EXPECT_EQ(save_with_size_limit(p, f, 1 << 20), 0);
    INIFILE *back = INI_load(p.c_str());
    EXPECT_STREQ(INI_get(back, "game", "key199"), "some value");
    EXPECT_EQ(INI_get(back, "game", "score"), nullptr);
    INI_unload(back);
    INI_unload(f);
}

TEST_F(IniSave, FailedWriteCreatesNothing) {
    std::string p = path("new.ini");
    INIFILE *f = big_document();
    // When the target did not exist, a failed save leaves the folder empty.
    EXPECT_EQ(save_with_size_limit(p, f, 100), 1);
    EXPECT_TRUE(entries().empty());
    INI_unload(f);
}

TEST_F(IniSave, UnwritableTargetReportsFailure) {
    INIFILE *f = INI_EmptyINF();
    INI_UpdateItem(f, "g", "k", "v");
    // Each failure returns 1: a missing parent folder, a folder as target (still a folder
    // afterwards), a null path and a null document. None of them leaves a file behind.
    EXPECT_EQ(INI_save(path("missing-folder/x.ini").c_str(), f), 1);
    EXPECT_EQ(INI_save(dir.c_str(), f), 1);  // a folder cannot be replaced by a file
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(INI_save(nullptr, f), 1);
    EXPECT_EQ(INI_save(path("x.ini").c_str(), nullptr), 1);
    EXPECT_TRUE(entries().empty());
    INI_unload(f);
}

TEST_F(IniSave, PermissionBitsKept) {
    std::string p = path("game.ini");
    write_file(p, "[g]\na = 1\n");
    // Replacing a 0640 file keeps 0640.
    ASSERT_EQ(chmod(p.c_str(), 0640), 0);
    INIFILE *f = INI_load(p.c_str());
    INI_UpdateItem(f, "g", "a", "2");
    ASSERT_EQ(INI_save(p.c_str(), f), 0);
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file(p), "[g]\na = 2\n\n");

    // A new file gets what a plain create would give.
    mode_t old_mask = umask(027);
    std::string fresh = path("fresh.ini");
    EXPECT_EQ(INI_save(fresh.c_str(), f), 0);
    umask(old_mask);
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    INI_unload(f);
}

TEST_F(IniSave, SymbolicLinkStaysALink) {
    std::string real = path("real.ini");
    std::string link = path("link.ini");
    write_file(real, "[g]\na = 1\n");
    // Saving through the link writes the target file, and the link itself stays a link.
    ASSERT_EQ(symlink("real.ini", link.c_str()), 0);
    INIFILE *f = INI_load(link.c_str());
    INI_UpdateItem(f, "g", "a", "3");
    ASSERT_EQ(INI_save(link.c_str(), f), 0);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(real), "[g]\na = 3\n\n");
    INI_unload(f);
}

TEST_F(IniSave, FailureLeavesTheReasonInErrno) {
    INIFILE *f = INI_EmptyINF();
    INI_UpdateItem(f, "g", "k", "v");
    std::string target = path("game.ini");
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);  // a folder where the file must go
    // errno is zeroed before each save so a stale value cannot pass. A folder as target gives
    // EISDIR, and a missing parent gives ENOENT.
    errno = 0;
    EXPECT_EQ(INI_save(target.c_str(), f), 1);
    EXPECT_EQ(errno, EISDIR);
    errno = 0;
    EXPECT_EQ(INI_save(path("missing-folder/x.ini").c_str(), f), 1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(entries(), (std::vector<std::string>{"game.ini"})) << "temporary file left behind";
    ASSERT_EQ(rmdir(target.c_str()), 0);
    INI_unload(f);
}

// Only ".NAME.tmp-" and six letters or digits, regular files, of the file
// just saved, are taken as leftovers of interrupted saves.
TEST_F(IniSave, SuccessfulSaveRemovesOnlyItsOwnLeftovers) {
    const std::vector<std::string> leftovers = {".game.ini.tmp-a1B2c3", ".game.ini.tmp-ZZZZZZ"};
    const std::vector<std::string> kept = {
        ".game.ini.tmp-abc",      // too short
        ".game.ini.tmp-abcdefg",  // too long
        ".game.ini.tmp-ab_de1",   // not what mkstemp makes
        ".other.ini.tmp-ABCDEF",  // another file's
        "game.ini.ABCDEF",        // not hidden
        ".game.ini.tmp-ABCDEF.bak", "notes.txt",
    };
    for (const std::string &n : leftovers) write_file(path(n), "[g]\nhalf");
    for (const std::string &n : kept) write_file(path(n), "mine");
    const std::string folder_named_like_one = ".game.ini.tmp-DIR123";
    // A folder whose name matches the pattern is not a regular file, so it must survive.
    ASSERT_EQ(mkdir(path(folder_named_like_one).c_str(), 0755), 0);
    INIFILE *f = INI_EmptyINF();
    INI_UpdateItem(f, "g", "k", "v");
    ASSERT_EQ(INI_save(path("game.ini").c_str(), f), 0);
    std::vector<std::string> want = kept;
    want.push_back("game.ini");
    want.push_back(folder_named_like_one);
    std::vector<std::string> got = entries();
    // Both lists are sorted because the order of entries() is not assumed.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    for (const std::string &n : kept) EXPECT_EQ(read_file(path(n)), "mine") << n;
    EXPECT_EQ(read_file(path("game.ini")), "[g]\nk = v\n\n");
    ASSERT_EQ(rmdir(path(folder_named_like_one).c_str()), 0);
    INI_unload(f);
}

// A failed save removes its own temporary file and leaves older leftovers
// for the next successful save.
TEST_F(IniSave, FailedSaveLeavesOlderLeftoversAlone) {
    std::string p = path("game.ini");
    write_file(p, "[g]\nk = 1\n\n");
    write_file(path(".game.ini.tmp-Qw3rTy"), "[g]\n");
    INIFILE *f = big_document();
    // The failing save removes only its own temporary, so .game.ini.tmp-Qw3rTy stays.
    EXPECT_EQ(save_with_size_limit(p, f, 100), 1);
    std::vector<std::string> got = entries();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{".game.ini.tmp-Qw3rTy", "game.ini"}));
    // The next save, with no size limit, succeeds and clears the older leftover.
    EXPECT_EQ(INI_save(p.c_str(), f), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"game.ini"}));
    INI_unload(f);
}

}  // namespace
