/*
 * Checks the logging writer over its whole life. LogWrite_Startup takes an output mask and a count
 * of lines to keep. _LogWrite formats a printf-style message, puts a "file:func(line) : " prefix
 * in front of it from whichever of file and function are given, and writes it to stderr when the
 * mask lets it through. LogWrite_Shutdown prints the kept lines and stops the writer. The fixture
 * shuts down after each test, so a test that expects shutdown output captures stderr and shuts
 * down itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/logwrite.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Every test leaves the writer stopped, as it found it.
class LogWrite : public ::testing::Test {
protected:
    // Shutdown can itself print kept lines, and here that happens outside any capture.
    void TearDown() override { LogWrite_Shutdown(); }
};

// From the table: mask 13 drops LOG_DEBUG but prints LOG_INFO and LOG_ERROR; mask 15 also prints
// LOG_DEBUG; mask 9 prints neither; flags 0 prints under both 13 and 8.
TEST_F(LogWrite, MaskFilter) {
    struct {
        int mask;
        int flags;
        bool printed;
    } cases[] = {
        {13, LOG_DEBUG, false},
        {15, LOG_DEBUG, true},
        {13, LOG_INFO, true},
        {13, LOG_ERROR, true},
        {9, LOG_INFO | LOG_ERROR, false},
        {13, LOG_INFO | LOG_ERROR, true},
        {13, 0, true},
        {8, 0, true},
        {15, LOG_STDERR, false},
        {15, LOG_INFO | LOG_STDERR, false},
        {7, LOG_INFO, false},  // accepted, but no output switch
    };
    // Each case starts a fresh writer, so the mask from one case never reaches the next.
    for (auto &c : cases) {
        // Zero kept lines, so the Shutdown after the capture has nothing to print.
        LogWrite_Startup(0, c.mask, 0);
        CaptureStderr();
        // Flags that carry LOG_STDERR are not printed under mask 15, with or without LOG_INFO.
        _LogWrite(nullptr, nullptr, 1, c.flags, "msg\n");
        std::string out = GetCapturedStderr();
        EXPECT_EQ(out, c.printed ? "msg\n" : "") << "mask " << c.mask << " flags " << c.flags;
        LogWrite_Shutdown();
    }
}

// Without a function the prefix keeps the colon and "(12)"; without a file it loses the "a:";
// without both there is no prefix at all.
TEST_F(LogWrite, PrefixForms) {
    LogWrite_Startup(0, 15, 0);
    struct {
        const char *file;
        const char *func;
        const char *expected;
    } cases[] = {{"a", "f", "a:f(12) : boom\n"},
                 {"a", nullptr, "a:(12) : boom\n"},
                 {nullptr, "f", "f(12) : boom\n"},
                 {nullptr, nullptr, "boom\n"}};
    for (auto &c : cases) {
        CaptureStderr();
        _LogWrite(c.file, c.func, 12, LOG_ERROR, "%s\n", "boom");
        EXPECT_EQ(GetCapturedStderr(), c.expected);
    }
}

TEST_F(LogWrite, MacrosUseCallerPlace) {
    LogWrite_Startup(0, 15, 0);
    CaptureStderr();
    // The message macro sits on the next line, so its reported line is one more than this one.
    int line = __LINE__ + 1;
    LOG_ERROR_MSG("bad %u\n", 7u);
    LOG_INFO_MSG("plain %i\n", -3);
    // The expected text starts with the bare file name, and the LOG_INFO_MSG line has no prefix.
    std::string expected =
        "test_logwrite.cpp:" + std::string(__func__) + "(" + std::to_string(line) + ") : bad 7\nplain -3\n";
    EXPECT_EQ(GetCapturedStderr(), expected);
}

TEST_F(LogWrite, PercentInArgumentPrintedLiterally) {
    LogWrite_Startup(0, 13, 0);
    CaptureStderr();
    // Only the format string is interpreted, so the percent signs inside the argument come out as
    // plain text.
    _LogWrite(nullptr, nullptr, 0, LOG_INFO, "value %s\n", "100%s %d %n");
    // A null format writes nothing.
    _LogWrite(nullptr, nullptr, 0, LOG_INFO, nullptr);
    EXPECT_EQ(GetCapturedStderr(), "value 100%s %d %n\n");
}

TEST_F(LogWrite, LongMessagesWrittenWhole) {
    // Two lines are kept, so shutdown later repeats the two most recent messages.
    LogWrite_Startup(0, 13, 2);
    std::string m1023(1022, 'a');
    m1023 += '\n';
    std::string m5000;
    for (int i = 0; i < 5000; i++) m5000 += static_cast<char>('a' + i % 26);
    // The prefix alone outgrows the spare bytes, and the error line must still arrive whole.
    std::string file(300, 'F');  // the prefix alone outgrows the 256 spare bytes
    CaptureStderr();
    _LogWrite(nullptr, nullptr, 0, LOG_INFO, "%s", m1023.c_str());
    _LogWrite(nullptr, nullptr, 0, LOG_INFO, "%s|\n", m5000.c_str());
    _LogWrite(file.c_str(), "fn", 9, LOG_ERROR, "%s\n", m5000.c_str());
    _LogWrite(nullptr, nullptr, 0, LOG_INFO, "short\n");  // buffers still sound
    std::string expected = m1023 + m5000 + "|\n" + file + ":fn(9) : " + m5000 + "\nshort\n";
    EXPECT_EQ(GetCapturedStderr(), expected);
    CaptureStderr();
    LogWrite_Shutdown();  // retained copies are whole as well
    // Only the last two of the four writes come back, each at full length.
    EXPECT_EQ(GetCapturedStderr(), file + ":fn(9) : " + m5000 + "\nshort\n");
}

TEST_F(LogWrite, RetainedLinesAtShutdown) {
    LogWrite_Startup(0, LOG_INFO, 3);  // no LOG_STDERR: lines are only kept
    CaptureStderr();
    for (int i = 1; i <= 5; i++) _LogWrite(nullptr, nullptr, 0, LOG_INFO, "line %d\n", i);
    _LogWrite(nullptr, nullptr, 0, LOG_DEBUG, "filtered\n");
    EXPECT_EQ(GetCapturedStderr(), "");
    CaptureStderr();
    LogWrite_Shutdown();
    EXPECT_EQ(GetCapturedStderr(), "line 3\nline 4\nline 5\n");

    // With LOG_STDERR they appear twice: when written and at shutdown.
    LogWrite_Startup(0, 13, 1);
    // With room for one line, only the error line "b" is printed a second time at shutdown.
    CaptureStderr();
    _LogWrite(nullptr, nullptr, 0, LOG_INFO, "a\n");
    _LogWrite("x.cpp", "g", 3, LOG_ERROR, "b\n");
    LogWrite_Shutdown();
    EXPECT_EQ(GetCapturedStderr(), "a\nx.cpp:g(3) : b\nx.cpp:g(3) : b\n");
}

TEST_F(LogWrite, ShutdownStopsWriting) {
    CaptureStderr();
    // Nothing is written before startup, even with flags 0, which a running writer does print.
    _LogWrite(nullptr, nullptr, 0, 0, "before start\n");
    LogWrite_Startup(0, 13, 0);
    LogWrite_Shutdown();
    _LogWrite(nullptr, nullptr, 0, LOG_INFO, "after\n");
    // A second Shutdown must leave no output and must not fail.
    LogWrite_Shutdown();  // a second one does nothing
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(LogWrite, FlagsSetAndGet) {
    // Startup keeps the mask as given, 0x1F reading back as 31, while SetFlags stores 0x1F as 15.
    LogWrite_Startup(0, 0x1F, 0);
    EXPECT_EQ(LogWrite_GetFlags(), 31);
    LogWrite_SetFlags(0x1F);
    EXPECT_EQ(LogWrite_GetFlags(), 15);
    // After this, LOG_INFO is filtered out and only the error reaches stderr.
    LogWrite_SetFlags(LOG_ERROR | LOG_STDERR);
    CaptureStderr();
    _LogWrite(nullptr, nullptr, 0, LOG_INFO, "info\n");
    _LogWrite(nullptr, nullptr, 0, LOG_ERROR, "error\n");
    EXPECT_EQ(GetCapturedStderr(), "error\n");
    LogWrite_Shutdown();
    // Setting flags while stopped also works.
    LogWrite_SetFlags(3);  // works while stopped too
    EXPECT_EQ(LogWrite_GetFlags(), 3);
}

TEST_F(LogWrite, SecondStartupReplacesWriter) {
    LogWrite_Startup(0, LOG_INFO, 2);
    _LogWrite(nullptr, nullptr, 0, LOG_INFO, "kept\n");
    CaptureStderr();
    // The earlier writer kept "kept" without printing it; starting again prints it before any new
    // output.
    LogWrite_Startup(0, 13, 0);  // the earlier writer's lines come out first
    _LogWrite(nullptr, nullptr, 0, LOG_INFO, "new\n");
    EXPECT_EQ(GetCapturedStderr(), "kept\nnew\n");
}

}  // namespace
