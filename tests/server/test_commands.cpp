// Executing parsed commands on hand-built tables, and what reaches the game
// file.
#include <string>
#include <vector>

#include "common/logwrite.h"
#include "fixture.h"
#include "server/commands.h"
#include "server/random.h"

namespace {

const char *kGameText =
    "# scoreboard for the test\n"
    "[timer_clock]\n"
    "name = clock\n"
    "current_time = 0x5\n"
    "# kept before the counter\n"
    "[counter_score]\n"
    "name = score\n"
    "[counter_other]\n"
    "name = other\n"
    "current_counter = 0x1\n"
    "[timer_lap]\n"
    "name = lap\n";

class CommandTest : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override {
        make_tables();
        clock = add_timer("clock", 90000);
        lap = add_timer("lap", 0);
        score = add_counter("score", 0);
        other = add_counter("other", 0);
        config_ini = INI_loadbuff(kGameText, static_cast<uint32_t>(strlen(kGameText)));
        ASSERT_NE(config_ini, nullptr);
        free(game_file);
        game_file = strdup(dir.file("game.ini").c_str());
        do_loops = true;
    }
    void TearDown() override { shutdown_server(); }

    static void run(int32_t op, int64_t idx = -1, int64_t val1 = -1, int64_t val2 = -1) {
        uCommandDetail d{op, idx, val1, val2};
        process_command(&d);
    }
    std::string saved() const { return read_file(dir.file("game.ini")); }
    bool was_saved() const { return file_exists(dir.file("game.ini")); }

    uItem *clock = nullptr, *lap = nullptr, *score = nullptr, *other = nullptr;
};

// The text of one group in a saved file, from its header to the next one.
std::string group_text(const std::string &file, const std::string &group) {
    size_t at = file.find("[" + group + "]");
    if (at == std::string::npos) return "";
    size_t end = file.find("\n[", at);
    return file.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST_F(CommandTest, CounterOpsChangeOnlyTheirCounterAndSaveNothing) {
    struct Case {
        int32_t op;
        int64_t start;
        int64_t val1;
        int64_t expected;
    } cases[] = {
        {eCMD_INC_COUNTER, 5, -1, 6},    {eCMD_INC_COUNTER, INT64_MAX, -1, INT64_MIN},
        {eCMD_DEC_COUNTER, 0, -1, -1},   {eCMD_DEC_COUNTER, INT64_MIN, -1, INT64_MAX},
        {eCMD_SET_COUNTER, 3, 25, 25},   {eCMD_SET_COUNTER, 3, -1, -1},
        {eCMD_CLEAR_COUNTER, 77, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op);
        for (int64_t idx : {0, 1}) {
            counters[0]->t.counter.counter = 100;
            counters[1]->t.counter.counter = 100;
            counters[idx]->t.counter.counter = c.start;
            run(c.op, idx, c.val1);
            EXPECT_EQ(counters[idx]->t.counter.counter, c.expected);
            EXPECT_EQ(counters[1 - idx]->t.counter.counter, 100);
        }
    }
    EXPECT_FALSE(was_saved());
}

TEST_F(CommandTest, IndexOutsideItsTableDoesNothing) {
    const int32_t counter_ops[] = {eCMD_INC_COUNTER, eCMD_DEC_COUNTER, eCMD_SET_COUNTER, eCMD_SET_RANDOM,
                                   eCMD_CLEAR_COUNTER};
    const int64_t bad[] = {-1, 2, 3, INT64_MIN, INT64_MAX};
    for (int32_t op : counter_ops) {
        for (int64_t idx : bad) {
            SCOPED_TRACE(std::to_string(op) + " idx " + std::to_string(idx));
            score->t.counter.counter = 9;
            other->t.counter.counter = 9;
            run(op, idx, 4, 4);
            EXPECT_EQ(score->t.counter.counter, 9);
            EXPECT_EQ(other->t.counter.counter, 9);
        }
    }
    for (int32_t op : {eCMD_TIMER_START, eCMD_TIMER_STOP}) {
        for (int64_t idx : bad) {
            clock->t.timer.status = eSTATUS_RUNNING;
            clock->t.timer.start_ticks = 1;
            lap->t.timer.status = eSTATUS_RUNNING;
            lap->t.timer.start_ticks = 1;
            run(op, idx);
            EXPECT_EQ(clock->t.timer.status, eSTATUS_RUNNING);
            EXPECT_EQ(lap->t.timer.status, eSTATUS_RUNNING);
            EXPECT_EQ(clock->t.timer.start_ticks, 1u);
            EXPECT_EQ(lap->t.timer.start_ticks, 1u);
        }
    }
    EXPECT_FALSE(was_saved());
    // The last entry of each table is inside it.
    run(eCMD_INC_COUNTER, 1);
    EXPECT_EQ(other->t.counter.counter, 10);
    run(eCMD_TIMER_STOP, 1);
    EXPECT_EQ(lap->t.timer.status, eSTATUS_STOPPED);
    EXPECT_EQ(clock->t.timer.status, eSTATUS_RUNNING);
}

TEST_F(CommandTest, RandomValueLiesBetweenTheBoundsInEitherOrder) {
    for (int i = 0; i < 500; i++) {
        run(eCMD_SET_RANDOM, 0, 6, 1);
        ASSERT_GE(score->t.counter.counter, 1);
        ASSERT_LE(score->t.counter.counter, 6);
        run(eCMD_SET_RANDOM, 0, 5, 5);
        ASSERT_EQ(score->t.counter.counter, 5);
    }
    // From a known state the value is the lower bound plus the bounded draw:
    // the first output from (1, 2, 3, 4) is 11520.
    state = {{1, 2, 3, 4}};
    run(eCMD_SET_RANDOM, 0, 0, 2147483647);
    EXPECT_EQ(score->t.counter.counter, 11520);
    state = {{1, 2, 3, 4}};
    run(eCMD_SET_RANDOM, 0, 2147483647, 10);
    EXPECT_EQ(score->t.counter.counter, 10 + 11520 % 2147483638);
    EXPECT_FALSE(was_saved());
}

TEST_F(CommandTest, RandomBoundAbove2147483647LeavesCounterAndGenerator) {
    const std::vector<std::pair<int64_t, int64_t>> refused = {
        {0, 2147483648LL}, {2147483648LL, 0}, {-1, 5}, {5, -1}, {INT64_MAX, 1}};
    for (const auto &b : refused) {
        SCOPED_TRACE(std::to_string(b.first) + "," + std::to_string(b.second));
        score->t.counter.counter = 42;
        state = {{1, 2, 3, 4}};
        run(eCMD_SET_RANDOM, 0, b.first, b.second);
        EXPECT_EQ(score->t.counter.counter, 42);
        EXPECT_EQ(state.s[0], 1u);
        EXPECT_EQ(state.s[3], 4u);
    }
}

TEST_F(CommandTest, TimerStartsSetReferenceAndSaveNothing) {
    clock->t.timer.start_ticks = 0;
    uint64_t before = SDL_GetTicks64();
    run(eCMD_TIMER_START, 0);
    EXPECT_EQ(clock->t.timer.status, eSTATUS_RUNNING);
    EXPECT_GE(clock->t.timer.start_ticks, before);
    EXPECT_EQ(clock->t.timer.ticks, 90000u);
    EXPECT_EQ(lap->t.timer.status, eSTATUS_STOPPED);

    lap->t.timer.start_ticks = 0;
    clock->t.timer.start_ticks = 0;  // a running timer's reference moves too
    before = SDL_GetTicks64();
    run(eCMD_START_ALL_TIMERS);
    for (uItem *t : {clock, lap}) {
        EXPECT_EQ(t->t.timer.status, eSTATUS_RUNNING);
        EXPECT_GE(t->t.timer.start_ticks, before);
    }
    EXPECT_FALSE(was_saved());
}

TEST_F(CommandTest, TimerStopWritesThatTimerAndSaves) {
    clock->t.timer.status = eSTATUS_RUNNING;
    lap->t.timer.ticks = 1234;
    run(eCMD_TIMER_STOP, 0);
    EXPECT_EQ(clock->t.timer.status, eSTATUS_STOPPED);
    EXPECT_EQ(clock->t.timer.ticks, 90000u);
    std::string file = saved();
    EXPECT_NE(group_text(file, "timer_clock").find("current_time = 0x15F90\n"), std::string::npos) << file;
    // Only the stopped timer is written.
    EXPECT_EQ(group_text(file, "timer_lap").find("current_time"), std::string::npos) << file;

    // Stopping a stopped timer saves again.
    remove(dir.file("game.ini").c_str());
    run(eCMD_TIMER_STOP, 0);
    EXPECT_TRUE(was_saved());
}

TEST_F(CommandTest, StopAllTimersStopsEveryTimerAndSaves) {
    clock->t.timer.status = eSTATUS_RUNNING;
    lap->t.timer.status = eSTATUS_RUNNING;
    score->t.counter.counter = 8;
    run(eCMD_STOP_ALL_TIMERS);
    EXPECT_EQ(clock->t.timer.status, eSTATUS_STOPPED);
    EXPECT_EQ(lap->t.timer.status, eSTATUS_STOPPED);
    std::string file = saved();
    EXPECT_NE(group_text(file, "timer_clock").find("current_time = 0x15F90\n"), std::string::npos) << file;
    EXPECT_NE(group_text(file, "timer_lap").find("current_time = 0x0\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("current_counter = 0x8"), std::string::npos) << file;
}

TEST_F(CommandTest, FlushAndShutdownWriteEveryValueAndKeepComments) {
    for (int32_t op : {eCMD_FLUSH, eCMD_SHUTDOWN}) {
        SCOPED_TRACE(op);
        remove(dir.file("game.ini").c_str());
        do_loops = true;
        score->t.counter.counter = -1;
        other->t.counter.counter = 255;
        run(op);
        EXPECT_EQ(do_loops, op != eCMD_SHUTDOWN);
        std::string file = saved();
        EXPECT_NE(group_text(file, "counter_score").find("current_counter = 0xFFFFFFFFFFFFFFFF\n"), std::string::npos)
            << file;
        EXPECT_NE(group_text(file, "counter_other").find("current_counter = 0xFF\n"), std::string::npos) << file;
        EXPECT_EQ(file.find("current_counter = 0x1\n"), std::string::npos) << file;
        EXPECT_NE(group_text(file, "timer_clock").find("current_time = 0x15F90\n"), std::string::npos) << file;
        EXPECT_NE(group_text(file, "timer_lap").find("current_time = 0x0\n"), std::string::npos) << file;
        EXPECT_EQ(file.find("current_time = 0x5\n"), std::string::npos) << file;
        EXPECT_NE(file.find("# scoreboard for the test\n[timer_clock]"), std::string::npos) << file;
        EXPECT_NE(file.find("# kept before the counter\n[counter_score]"), std::string::npos) << file;
    }
}

TEST_F(CommandTest, RefusedRecordsChangeNothing) {
    score->t.counter.counter = 3;
    for (int32_t op : {-1, static_cast<int32_t>(eCMD_NO_OP), static_cast<int32_t>(eCMD_HELLO), 13, 99}) {
        run(op, 0, 7, 7);
        EXPECT_EQ(score->t.counter.counter, 3);
        EXPECT_EQ(clock->t.timer.status, eSTATUS_STOPPED);
        EXPECT_TRUE(do_loops);
    }
    EXPECT_FALSE(was_saved());
}

TEST_F(CommandTest, DebugTraceOnlyWithDebugMask) {
    score->t.counter.counter = 0;
    add_counter("third", 0);
    LogWrite_Startup(0, LOG_INFO | LOG_ERROR | LOG_STDERR | LOG_DEBUG, 0);
    testing::internal::CaptureStderr();
    run(eCMD_SET_COUNTER, 2, 25, -1);
    run(-1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("commands.cpp:process_command("), std::string::npos) << err;
    EXPECT_NE(err.find(") : cmd=10, idx=2 val1=25 val2=-1\n"), std::string::npos) << err;
    EXPECT_NE(err.find(") : cmd=4294967295, idx=-1 val1=-1 val2=-1\n"), std::string::npos) << err;
    EXPECT_EQ(counters[2]->t.counter.counter, 25);

    LogWrite_SetFlags(LOG_INFO | LOG_ERROR | LOG_STDERR);
    testing::internal::CaptureStderr();
    run(eCMD_SET_COUNTER, 2, 26, -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(counters[2]->t.counter.counter, 26);
    LogWrite_Shutdown();
}

}  // namespace
