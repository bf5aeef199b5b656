// Executing parsed commands on hand-built tables, and what reaches the game
// file.
#include <string>
#include <vector>

#include "common/logwrite.h"
#include "fixture.h"
#include "server/commands.h"
#include "server/random.h"

namespace {

// Game document read in SetUp. Its groups are in a different order from the tables (timer_clock,
// counter_score, counter_other, timer_lap), so the tests find saved values by group name, not by
// position. The stale values 0x5 and 0x1 show whether a save rewrote a group, and the two comments
// show whether a save keeps the text around the headers.
const char *kGameText =
    "# scoreboard for the test\n"
    "[tickboard_game]\n"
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

// Each test gets fresh tables and a parsed game document whose file is gone. Any save therefore
// makes game.ini exist again, and was_saved and saved report and read it.
class CommandTest : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override {
        make_tables();
        // Table order sets the command indexes. Timers are clock at 0 with 90000 ticks and lap at
        // 1. Counters are score at 0 and other at 1. So idx 2 is already past the end of either
        // table.
        clock = add_timer("clock", 90000);
        lap = add_timer("lap", 0);
        score = add_counter("score", 0);
        other = add_counter("other", 0);
        // The document is read from the file, which then goes, so that a
        // save shows as the file being there again.
        write_file(dir.file("game.ini"), kGameText);
        ASSERT_TRUE(open_game_document(dir.file("game.ini").c_str()));
        // The document stays open in memory after the file is removed. Nothing is on disk until a
        // command saves.
        remove(dir.file("game.ini").c_str());
        // Set here so the shutdown case can see it cleared, and the refused-record case can see it
        // left set.
        do_loops = true;
    }
    void TearDown() override { shutdown_server(); }

    // Packs the four fields into a uCommandDetail and executes it directly, as the loop would
    // after parsing. Fields the op does not use default to -1.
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
    // Returns the text from "[group]" up to, but not including, the newline that starts the next
    // header. The last group runs to the end of the file, and an absent group gives "". Searching
    // this slice keeps a match in one group from being credited to another.
    size_t at = file.find("[" + group + "]");
    if (at == std::string::npos) return "";
    size_t end = file.find("\n[", at);
    return file.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Increment and decrement wrap at the int64 limits, so INT64_MAX+1 becomes INT64_MIN. Set stores
// val1 as given, even -1. Clear stores 0. None of these writes the file.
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
        // Each case runs on both indexes. The other counter is preset to 100 to show that the
        // command touched only the indexed entry.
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

// The bad indexes include -1, exactly the table size (2), and the int64 extremes. val1 and val2
// are both 4, so a set or random draw that slipped through would show up as 4 instead of 9.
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
            // Timers are put into a running state with a known reference. A start or stop on a bad
            // index would change the status or the start_ticks.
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

// Bounds may come in either order. (6, 1) must give a value in 1..6, and equal bounds (5, 5) must
// give exactly 5, across 500 draws.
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
    // With low bound 0 and high bound 2147483647, the range holds 2147483648 values. The draw
    // 11520 is smaller than that, so the counter gets 0 + 11520.
    run(eCMD_SET_RANDOM, 0, 0, 2147483647);
    EXPECT_EQ(score->t.counter.counter, 11520);
    state = {{1, 2, 3, 4}};
    // Reversed bounds are swapped first: low = 10 and high = 2147483647, so the span is 2147483647
    // - 10 + 1 = 2147483638. The result is 10 + 11520 % 2147483638 = 11530.
    run(eCMD_SET_RANDOM, 0, 2147483647, 10);
    EXPECT_EQ(score->t.counter.counter, 10 + 11520 % 2147483638);
    EXPECT_FALSE(was_saved());
}

// A bound that is negative or above 2147483647 refuses the whole command. The counter keeps 42,
// and the generator state keeps its seed, which shows that no draw was taken.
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

// Start marks the timer running and sets start_ticks to the current time. The elapsed ticks stay
// at 90000 and the other timer stays stopped. Starting does not save.
TEST_F(CommandTest, TimerStartsSetReferenceAndSaveNothing) {
    clock->t.timer.start_ticks = 0;
    uint64_t before = SDL_GetTicks64();
    run(eCMD_TIMER_START, 0);
    EXPECT_EQ(clock->t.timer.status, eSTATUS_RUNNING);
    EXPECT_GE(clock->t.timer.start_ticks, before);
    EXPECT_EQ(clock->t.timer.ticks, 90000u);
    EXPECT_EQ(lap->t.timer.status, eSTATUS_STOPPED);

    lap->t.timer.start_ticks = 0;
    // The clock's reference is zeroed first, so a start_all that skipped timers already running
    // would leave 0 and fail the >= check.
    clock->t.timer.start_ticks = 0;  // a running timer's reference moves too
    before = SDL_GetTicks64();
    run(eCMD_START_ALL_TIMERS);
    for (uItem *t : {clock, lap}) {
        EXPECT_EQ(t->t.timer.status, eSTATUS_RUNNING);
        EXPECT_GE(t->t.timer.start_ticks, before);
    }
    EXPECT_FALSE(was_saved());
}

// Stop saves, but it writes only that timer's current_time, in hex: 90000 is 0x15F90. Lap's
// in-memory 1234 must not appear in the file.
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
    // The file is removed first, so seeing it again proves that stopping an already stopped timer
    // still saves.
    run(eCMD_TIMER_STOP, 0);
    EXPECT_TRUE(was_saved());
}

// Stop-all writes every timer (clock 0x15F90, lap 0x0) and no counter: the in-memory 8 for score
// stays out of the file.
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

// Flush and shutdown both save every counter and timer. Only shutdown clears do_loops. -1 is
// written as its 64-bit two's-complement hex 0xFFFFFFFFFFFFFFFF and 255 as 0xFF. The stale 0x1 and
// 0x5 vanish, and each comment stays directly above its header.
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
        EXPECT_NE(file.find("# scoreboard for the test\n[tickboard_game]\n\n[timer_clock]"), std::string::npos) << file;
        EXPECT_NE(file.find("# kept before the counter\n[counter_score]"), std::string::npos) << file;
    }
}

// Out-of-range opcodes (-1, eCMD_LAST+1, 99) and the ops that execution does not handle (no-op,
// hello, get) change no value, start no timer, save nothing and keep the loop running.
TEST_F(CommandTest, RefusedRecordsChangeNothing) {
    score->t.counter.counter = 3;
    // get is answered by the frame loop; execution leaves it alone.
    for (int32_t op : {-1, static_cast<int32_t>(eCMD_NO_OP), static_cast<int32_t>(eCMD_HELLO),
                       static_cast<int32_t>(eCMD_GET), static_cast<int32_t>(eCMD_LAST) + 1, 99}) {
        run(op, 0, 7, 7);
        EXPECT_EQ(score->t.counter.counter, 3);
        EXPECT_EQ(clock->t.timer.status, eSTATUS_STOPPED);
        EXPECT_EQ(clock->t.timer.ticks, 90000u);
        EXPECT_TRUE(do_loops);
    }
    EXPECT_FALSE(was_saved());
}

// Add wraps like increment, modulo 2^64. For example, INT64_MAX + INT64_MAX = 2^64 - 2, which
// reads back as -2, and -1 + INT64_MIN = INT64_MAX. A bad index leaves both counters alone.
TEST_F(CommandTest, CounterAddWrapsLikeInc) {
    struct Case {
        int64_t start;
        int64_t delta;
        int64_t expected;
    } cases[] = {
        {10, 5, 15},
        {10, -3, 7},
        {0, -3, -3},
        {5, 0, 5},
        {INT64_MAX, 1, INT64_MIN},
        {INT64_MIN, -1, INT64_MAX},
        {-1, INT64_MIN, INT64_MAX},
        {INT64_MAX, INT64_MAX, -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.delta));
        score->t.counter.counter = 100;
        other->t.counter.counter = c.start;
        run(eCMD_COUNTER_ADD, 1, c.delta);
        EXPECT_EQ(other->t.counter.counter, c.expected);
        EXPECT_EQ(score->t.counter.counter, 100);
    }
    for (int64_t idx : {int64_t{-1}, int64_t{2}, INT64_MAX}) {
        run(eCMD_COUNTER_ADD, idx, 5);
        EXPECT_EQ(score->t.counter.counter, 100);
    }
    EXPECT_FALSE(was_saved());
}

// Reset writes 0 and set writes val1 into the elapsed ticks without changing the status. For a
// running timer start_ticks moves to now, so time already run before the command is not added on
// top; a stopped timer keeps its start_ticks of 1.
TEST_F(CommandTest, ResetAndSetChangeTheElapsedTimeAndKeepTheState) {
    struct Case {
        int32_t op;
        int64_t val1;
        uint64_t expected;
    } cases[] = {{eCMD_TIMER_RESET, -1, 0},
                 {eCMD_TIMER_SET, 1234, 1234},
                 {eCMD_TIMER_SET, 0, 0},
                 {eCMD_TIMER_SET, INT64_MAX, static_cast<uint64_t>(INT64_MAX)}};
    for (const Case &c : cases) {
        for (int status : {eSTATUS_STOPPED, eSTATUS_RUNNING}) {
            SCOPED_TRACE(std::to_string(c.op) + " status " + std::to_string(status));
            clock->t.timer.ticks = 90000;
            clock->t.timer.status = status;
            clock->t.timer.start_ticks = 1;
            lap->t.timer.ticks = 777;
            uint64_t before = SDL_GetTicks64();
            run(c.op, 0, c.val1);
            EXPECT_EQ(clock->t.timer.ticks, c.expected);
            EXPECT_EQ(clock->t.timer.status, status);
            // A running timer counts on from the new value, not from before.
            if (status == eSTATUS_RUNNING)
                EXPECT_GE(clock->t.timer.start_ticks, before);
            else
                EXPECT_EQ(clock->t.timer.start_ticks, 1u);
            EXPECT_EQ(lap->t.timer.ticks, 777u);
        }
    }
    // Reset and set on a bad index change neither timer; lap keeps 777.
    for (int64_t idx : {-1, 2}) {
        run(eCMD_TIMER_RESET, idx);
        run(eCMD_TIMER_SET, idx, 5);
        EXPECT_EQ(lap->t.timer.ticks, 777u);
    }
    // Saved by the next save only.
    EXPECT_FALSE(was_saved());
    // The last case left clock at INT64_MAX ticks, and flush is the first save, so that value
    // appears as 0x7FFFFFFFFFFFFFFF.
    run(eCMD_FLUSH);
    EXPECT_NE(group_text(saved(), "timer_clock").find("current_time = 0x7FFFFFFFFFFFFFFF\n"), std::string::npos)
        << saved();
}

// Toggle starts a stopped timer without saving. It stops a running one and saves it, keeping the
// elapsed 1000 (0x3E8) and writing only that timer. On a bad index it does nothing.
TEST_F(CommandTest, ToggleStartsAStoppedTimerAndStopsARunningOneWithItsSave) {
    uint64_t before = SDL_GetTicks64();
    run(eCMD_TIMER_TOGGLE, 0);
    EXPECT_EQ(clock->t.timer.status, eSTATUS_RUNNING);
    EXPECT_GE(clock->t.timer.start_ticks, before);
    EXPECT_EQ(lap->t.timer.status, eSTATUS_STOPPED);
    EXPECT_FALSE(was_saved());

    clock->t.timer.ticks = 1000;
    run(eCMD_TIMER_TOGGLE, 0);
    EXPECT_EQ(clock->t.timer.status, eSTATUS_STOPPED);
    EXPECT_EQ(clock->t.timer.ticks, 1000u);
    std::string file = saved();
    EXPECT_NE(group_text(file, "timer_clock").find("current_time = 0x3E8\n"), std::string::npos) << file;
    EXPECT_EQ(group_text(file, "timer_lap").find("current_time"), std::string::npos) << file;

    for (int64_t idx : {-1, 2}) {
        run(eCMD_TIMER_TOGGLE, idx);
        EXPECT_EQ(clock->t.timer.status, eSTATUS_STOPPED);
        EXPECT_EQ(lap->t.timer.status, eSTATUS_STOPPED);
    }
}

// When a countdown's ticks already equal its duration (5000 of 5000), start and toggle refuse it,
// and start-all skips it while still starting the clock. After a reset, ticks are 0, 5000 ms are
// left, and start works.
TEST_F(CommandTest, ACountdownWithNoTimeLeftDoesNotStartUntilReset) {
    lap->t.timer.countdown = 5000;
    lap->t.timer.ticks = 5000;
    for (int32_t op : {eCMD_TIMER_START, eCMD_TIMER_TOGGLE}) {
        run(op, 1);
        EXPECT_EQ(lap->t.timer.status, eSTATUS_STOPPED);
    }
    run(eCMD_START_ALL_TIMERS);
    EXPECT_EQ(lap->t.timer.status, eSTATUS_STOPPED);
    EXPECT_EQ(clock->t.timer.status, eSTATUS_RUNNING);
    EXPECT_FALSE(was_saved());

    run(eCMD_TIMER_RESET, 1);
    EXPECT_EQ(lap->t.timer.ticks, 0u);
    EXPECT_EQ(timer_left_ms(&lap->t.timer), 5000u);
    run(eCMD_TIMER_START, 1);
    EXPECT_EQ(lap->t.timer.status, eSTATUS_RUNNING);
}

// advance_timer adds now - start_ticks to the ticks and moves start_ticks to now. For the clock
// that is 90000 + (1250 - 1000) = 90250. For the countdown at 1499 it is 9000 + 999 = 9999, with
// no run-out reported.
TEST_F(CommandTest, AdvanceCountsUpAndReportsARunOutCountdownWhichSettlingStopsAndSaves) {
    // An ordinary timer counts on past any mark.
    clock->t.timer.status = eSTATUS_RUNNING;
    clock->t.timer.start_ticks = 1000;
    EXPECT_FALSE(advance_timer(clock, 1250));
    EXPECT_EQ(clock->t.timer.ticks, 90250u);
    EXPECT_EQ(clock->t.timer.start_ticks, 1250u);
    // A stopped timer is left alone.
    EXPECT_FALSE(advance_timer(lap, 99999));
    EXPECT_EQ(lap->t.timer.ticks, 0u);

    lap->t.timer.countdown = 10000;
    lap->t.timer.ticks = 9000;
    lap->t.timer.status = eSTATUS_RUNNING;
    lap->t.timer.start_ticks = 500;
    EXPECT_FALSE(advance_timer(lap, 1499));
    EXPECT_EQ(lap->t.timer.ticks, 9999u);
    EXPECT_FALSE(was_saved());
    // Overshooting by a frame still holds at exactly the duration; advancing
    // only reports it and never writes the file.
    EXPECT_TRUE(advance_timer(lap, 1730));
    EXPECT_EQ(lap->t.timer.ticks, 10000u);
    EXPECT_FALSE(was_saved());
    // Settling (the loop's step) stops it and saves it, once.
    EXPECT_EQ(settle_timers(1730), 1u);
    EXPECT_EQ(lap->t.timer.status, eSTATUS_STOPPED);
    std::string file = saved();
    EXPECT_NE(group_text(file, "timer_lap").find("current_time = 0x2710\n"), std::string::npos) << file;
    // Only the stopped countdown is written.
    EXPECT_NE(group_text(file, "timer_clock").find("current_time = 0x5\n"), std::string::npos) << file;
    // Once stopped, the countdown neither advances nor counts as run out again, so the second
    // settle finds nothing and does not save.
    EXPECT_FALSE(advance_timer(lap, 5000));
    EXPECT_EQ(lap->t.timer.ticks, 10000u);
    remove(dir.file("game.ini").c_str());
    EXPECT_EQ(settle_timers(5000), 0u);
    EXPECT_FALSE(was_saved()) << "a stopped countdown is not saved again";

    // Set past the end while running: the next settling stops and saves it.
    lap->t.timer.ticks = 0;
    run(eCMD_TIMER_START, 1);
    run(eCMD_TIMER_SET, 1, 20000);
    // Zero time has passed here, yet ticks of 20000 still report a run-out and are clamped back to
    // 10000.
    EXPECT_TRUE(advance_timer(lap, lap->t.timer.start_ticks));
    EXPECT_EQ(lap->t.timer.ticks, 10000u);
    EXPECT_FALSE(was_saved());
    EXPECT_EQ(settle_timers(lap->t.timer.start_ticks), 1u);
    EXPECT_TRUE(was_saved());
}

// For plain timers (countdown 0) the shown value is the ticks and the left value is 0. For
// countdowns, left = countdown - ticks, floored at 0, and the shown value is left rounded up to a
// whole second: 599999 shows 600000 and 1500 shows 2000. The wait is the time until the shown
// value changes: 999 ms from 599999 left, 1 ms from 1999 elapsed, UINT64_MAX when stopped, and 0
// for a running countdown already past its end.
TEST(TimerText, ShownTimeAndTheWaitUntilItChanges) {
    struct Case {
        uint64_t countdown;
        uint64_t ticks;
        int status;
        uint64_t left;
        uint64_t shown;
        uint64_t next_change;
    } cases[] = {
        // Ordinary timers show their elapsed time and change on each second.
        {0, 0, eSTATUS_RUNNING, 0, 0, 1000},
        {0, 1999, eSTATUS_RUNNING, 0, 1999, 1},
        {0, 2000, eSTATUS_RUNNING, 0, 2000, 1000},
        {0, 2000, eSTATUS_STOPPED, 0, 2000, UINT64_MAX},
        // A ten-minute countdown shows 10:00 until its first second passed.
        {600000, 0, eSTATUS_RUNNING, 600000, 600000, 1000},
        {600000, 1, eSTATUS_RUNNING, 599999, 600000, 999},
        {600000, 999, eSTATUS_RUNNING, 599001, 600000, 1},
        {600000, 1000, eSTATUS_RUNNING, 599000, 599000, 1000},
        {600000, 599001, eSTATUS_RUNNING, 999, 1000, 999},
        {600000, 600000, eSTATUS_STOPPED, 0, 0, UINT64_MAX},
        {600000, 700000, eSTATUS_STOPPED, 0, 0, UINT64_MAX},
        {600000, 700000, eSTATUS_RUNNING, 0, 0, 0},
        {1500, 0, eSTATUS_STOPPED, 1500, 2000, UINT64_MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.countdown) + "/" + std::to_string(c.ticks) + "/" + std::to_string(c.status));
        // Built on the stack, with no item table, so these helpers read only the timer data passed
        // in.
        uTimerData t{};
        t.countdown = c.countdown;
        t.ticks = c.ticks;
        t.status = c.status;
        EXPECT_EQ(timer_left_ms(&t), c.left);
        EXPECT_EQ(timer_shown_ms(&t), c.shown);
        EXPECT_EQ(ms_until_timer_changes(&t), c.next_change);
    }
}

// For a get record, idx selects the table entry and val1 selects the kind. The answer is the kind,
// the requested name, the value and, for timers, the state. A countdown also gets its time left,
// such as 600000 - 1500 = 598500. An idx of -1 answers "unknown" with the name exactly as
// requested. The return value is the length written.
TEST_F(CommandTest, GetAnswersTellKindNameValueAndState) {
    score->t.counter.counter = INT64_MIN;
    other->t.counter.counter = 7;
    lap->t.timer.countdown = 600000;
    lap->t.timer.ticks = 1500;
    char buf[128];
    struct Case {
        uCommandDetail detail;
        const char *requested;
        std::string expected;
    } cases[] = {
        {{eCMD_GET, 0, eType_Counter, -1}, "score", "counter score -9223372036854775808\n"},
        {{eCMD_GET, 1, eType_Counter, -1}, "other", "counter other 7\n"},
        {{eCMD_GET, 0, eType_Timer, -1}, "clock", "timer clock 90000 stopped\n"},
        {{eCMD_GET, 1, eType_Timer, -1}, "lap", "timer lap 1500 stopped 598500\n"},
        {{eCMD_GET, -1, -1, -1}, "Score", "unknown Score\n"},
    };
    for (const Case &c : cases) {
        int n = format_get_answer(buf, sizeof(buf), &c.detail, c.requested, SDL_GetTicks64());
        EXPECT_EQ(std::string(buf), c.expected);
        EXPECT_EQ(n, static_cast<int>(c.expected.size()));
    }

    // A running timer is answered as of now; a countdown that has run out by
    // then is answered stopped, but answering changes nothing and writes
    // nothing: the loop stops and saves it.
    uCommandDetail get_clock{eCMD_GET, 0, eType_Timer, -1};
    clock->t.timer.status = eSTATUS_RUNNING;
    clock->t.timer.start_ticks = 100;
    // Answered as of time 350: 90000 + (350 - 100) = 90250 for the clock, which is still reported
    // running.
    format_get_answer(buf, sizeof(buf), &get_clock, "clock", 350);
    EXPECT_STREQ(buf, "timer clock 90250 running\n");
    uCommandDetail get_lap{eCMD_GET, 1, eType_Timer, -1};
    lap->t.timer.status = eSTATUS_RUNNING;
    lap->t.timer.start_ticks = 0;
    format_get_answer(buf, sizeof(buf), &get_lap, "lap", 100);
    EXPECT_STREQ(buf, "timer lap 1600 running 598400\n");
    EXPECT_FALSE(was_saved());
    // At time 1000000 the countdown would be far past its end, so it is answered as 600000 stopped
    // with 0 left. The item itself still says running with 1500 ticks.
    format_get_answer(buf, sizeof(buf), &get_lap, "lap", 1000000);
    EXPECT_STREQ(buf, "timer lap 600000 stopped 0\n");
    EXPECT_EQ(lap->t.timer.status, eSTATUS_RUNNING);
    EXPECT_EQ(lap->t.timer.ticks, 1500u);
    EXPECT_FALSE(was_saved());

    // A buffer too small is never written past; the length tells.
    char small[8];
    memset(small, 'Q', sizeof(small));
    // The full answer (37 bytes) does not fit in 8. The return value is still at least the buffer
    // size, and the last byte is the terminator.
    int n = format_get_answer(small, sizeof(small), &cases[0].detail, "score", 0);
    EXPECT_GE(n, static_cast<int>(sizeof(small)));
    EXPECT_EQ(small[sizeof(small) - 1], 0);
}

TEST_F(CommandTest, DebugTraceOnlyWithDebugMask) {
    score->t.counter.counter = 0;
    // A third counter is added at index 2, so the traced command lands on a real entry.
    add_counter("third", 0);
    LogWrite_Startup(0, LOG_INFO | LOG_ERROR | LOG_STDERR | LOG_DEBUG, 0);
    testing::internal::CaptureStderr();
    run(eCMD_SET_COUNTER, 2, 25, -1);
    run(-1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("commands.cpp:process_command("), std::string::npos) << err;
    // The set-counter record traces as cmd=10, and an op of -1 is printed as the unsigned
    // 4294967295.
    EXPECT_NE(err.find(") : cmd=10, idx=2 val1=25 val2=-1\n"), std::string::npos) << err;
    EXPECT_NE(err.find(") : cmd=4294967295, idx=-1 val1=-1 val2=-1\n"), std::string::npos) << err;
    EXPECT_EQ(counters[2]->t.counter.counter, 25);

    // Without the debug flag the same command still executes but writes nothing to stderr.
    LogWrite_SetFlags(LOG_INFO | LOG_ERROR | LOG_STDERR);
    testing::internal::CaptureStderr();
    run(eCMD_SET_COUNTER, 2, 26, -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(counters[2]->t.counter.counter, 26);
    LogWrite_Shutdown();
}

}  // namespace
