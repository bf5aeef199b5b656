// The receive step and the command parser over whole datagrams.
#include <string>
#include <vector>

#include "fixture.h"
#include "server/protocol.h"

namespace {

// A value of -1 in op marks a word the parser does not know. eCMD_NO_OP marks a known word with
// bad arguments, and -1 in the other fields means the field was not set.
struct DatagramCase {
    std::string payload;  // may hold NUL bytes
    int32_t op;
    int64_t idx;
    int64_t val1;
    int64_t val2;
};

class ProtocolTest : public ::testing::Test {
protected:
    // Timers and counters are numbered apart: clock is timer 0, score is counter 0 and other is
    // counter 1.
    void SetUp() override {
        make_tables();
        // Timers first, then counters, as the loader orders them.
        add_timer("clock", 0);
        add_counter("score", 0);
        add_counter("other", 0);
    }
    void TearDown() override { shutdown_server(); }

    // Both steps run in server order. receive_datagram copies the payload into datax and leaves
    // three pointers into it, and parse_command reads through them, so datax must stay alive until
    // parsing ends.
    uCommandDetail parse(const std::string &payload) {
        char datax[RECEIVE_BUFFER_SIZE];
        char *cmdHead = nullptr, *namedItem = nullptr, *valStart = nullptr;
        // The length is passed explicitly so that NUL bytes inside the payload reach the receive
        // step.
        receive_datagram(reinterpret_cast<const uint8_t *>(payload.data()), static_cast<int>(payload.size()), datax,
                         &cmdHead, &namedItem, &valStart);
        uCommandDetail d;
        // With this fill, a skipped field holds repeated 0x5A bytes rather than a value that might
        // happen to match an expected -1.
        memset(&d, 0x5A, sizeof(d));  // every field must be set by the parser
        parse_command(&d, cmdHead, namedItem, valStart);
        return d;
    }

    void expect_records(const std::vector<DatagramCase> &cases) {
        for (const DatagramCase &c : cases) {
            uCommandDetail d = parse(c.payload);
            SCOPED_TRACE("datagram: " + c.payload);
            EXPECT_EQ(d.op, c.op);
            EXPECT_EQ(d.idx, c.idx);
            EXPECT_EQ(d.val1, c.val1);
            EXPECT_EQ(d.val2, c.val2);
        }
    }
};

// This payload is an LF, then 121 'x' bytes and a NUL, 128 bytes in all. It still parses as hello,
// because the text ends at the LF.
std::string padded_hello() { return "hello\n" + std::string(121, 'x') + std::string(1, '\0'); }

// This is 2^64-1 written in decimal.
const std::string kMaxU64 = "18446744073709551615";

TEST_F(ProtocolTest, DatagramsParseToTheirRecords) {
    // counter_set reads its number with wrap-around. 2^64-1 lands as -1, 2^64 wraps to 0, 2^63
    // becomes INT64_MIN, and an empty value reads as 0. Fields read before a failure stay in the
    // record: "counter_set|score|5|6" is refused, yet keeps idx 0 and val1 5.
    const std::vector<DatagramCase> cases = {
        // Word-only commands, and the forms of "hello" that are accepted.
        {"hello", eCMD_HELLO, -1, -1, -1},
        {"hello\r\n", eCMD_HELLO, -1, -1, -1},
        {padded_hello(), eCMD_HELLO, -1, -1, -1},
        {"shutdown", eCMD_SHUTDOWN, -1, -1, -1},
        {"flush", eCMD_FLUSH, -1, -1, -1},
        {"stop_all_timers", eCMD_STOP_ALL_TIMERS, -1, -1, -1},
        {"start_all_timers", eCMD_START_ALL_TIMERS, -1, -1, -1},
        // A name after a word-only command, even an empty one, is refused.
        {"hello|", eCMD_NO_OP, -1, -1, -1},
        {"hello|x", eCMD_NO_OP, -1, -1, -1},
        {"flush|clock", eCMD_NO_OP, -1, -1, -1},
        // Words are compared exactly.
        {"Hello", -1, -1, -1, -1},
        {" hello", -1, -1, -1, -1},
        {"hello ", -1, -1, -1, -1},
        {"counter", -1, -1, -1, -1},
        // Named commands look in their own kind table only.
        {"timer_start|clock", eCMD_TIMER_START, 0, -1, -1},
        {"timer_stop|clock", eCMD_TIMER_STOP, 0, -1, -1},
        {"timer_start|score", eCMD_NO_OP, -1, -1, -1},
        {"counter_inc|score", eCMD_INC_COUNTER, 0, -1, -1},
        {"counter_inc|other", eCMD_INC_COUNTER, 1, -1, -1},
        {"counter_dec|other", eCMD_DEC_COUNTER, 1, -1, -1},
        {"counter_clear|score", eCMD_CLEAR_COUNTER, 0, -1, -1},
        {"counter_inc|clock", eCMD_NO_OP, -1, -1, -1},
        {"counter_inc|nobody", eCMD_NO_OP, -1, -1, -1},
        {"counter_inc|Score", eCMD_NO_OP, -1, -1, -1},
        {"counter_inc", eCMD_NO_OP, -1, -1, -1},
        {"counter_inc|score|", eCMD_NO_OP, -1, -1, -1},
        // One number.
        {"counter_set|score|25", eCMD_SET_COUNTER, 0, 25, -1},
        {"counter_set|score|", eCMD_SET_COUNTER, 0, 0, -1},
        {"counter_set|score|" + kMaxU64, eCMD_SET_COUNTER, 0, -1, -1},
        {"counter_set|score|18446744073709551616", eCMD_SET_COUNTER, 0, 0, -1},
        {"counter_set|score|9223372036854775808", eCMD_SET_COUNTER, 0, INT64_MIN, -1},
        {"counter_set|score|-5", eCMD_NO_OP, 0, 0, -1},
        {"counter_set|score| 5", eCMD_NO_OP, 0, 0, -1},
        {"counter_set|score|0x10", eCMD_NO_OP, 0, 0, -1},
        {"counter_set|score|5|6", eCMD_NO_OP, 0, 5, -1},
        {"counter_set|nobody|5", eCMD_NO_OP, -1, -1, -1},
        {"counter_set|score", eCMD_NO_OP, -1, -1, -1},
        // Two numbers; their order is left to the executor.
        {"counter_set_random|other|6|1", eCMD_SET_RANDOM, 1, 6, 1},
        {"counter_set_random|score|1|6|", eCMD_NO_OP, 0, 1, 6},
        {"counter_set_random|score|1", eCMD_NO_OP, 0, 1, -1},
        {"counter_set_random|score||", eCMD_SET_RANDOM, 0, 0, 0},
        // The text ends at the first CR, LF or NUL.
        {"flush\r\nshutdown", eCMD_FLUSH, -1, -1, -1},
        {"flush\nx\rshutdown", eCMD_FLUSH, -1, -1, -1},
        {std::string("counter_inc|score\0|junk", 23), eCMD_INC_COUNTER, 0, -1, -1},
        {std::string("counter_set|score|12\0"
                     "34",
                     23),
         eCMD_SET_COUNTER, 0, 12, -1},
        {"", -1, -1, -1, -1},
        {std::string("\0hello", 6), -1, -1, -1, -1},
        {"|hello", -1, -1, -1, -1},
    };
    // Each case runs through the same parse helper, with the payload shown in any failure.
    expect_records(cases);
}

// Only the first two bars split the text, so any further bars stay inside the value. A missing
// part gives null while an empty part gives "". The CR in "w|n\r|v" ends the text before the
// second bar, so that case has no value.
TEST_F(ProtocolTest, ReceiveStepCutsOnlyTheFirstTwoBars) {
    struct Cut {
        std::string payload;
        const char *head;
        const char *name;  // null: absent
        const char *value;
    };
    const std::vector<Cut> cuts = {
        {"word", "word", nullptr, nullptr},
        {"word|name", "word", "name", nullptr},
        {"word|name|1|2|3", "word", "name", "1|2|3"},
        {"word||", "word", "", ""},
        {"w|n\r|v", "w", "n", nullptr},
    };
    for (const Cut &c : cuts) {
        SCOPED_TRACE("datagram: " + c.payload);
        // Each case gets a fresh buffer, so no case can see leftovers from the one before.
        char datax[RECEIVE_BUFFER_SIZE];
        char *head, *name, *value;
        receive_datagram(reinterpret_cast<const uint8_t *>(c.payload.data()), static_cast<int>(c.payload.size()), datax,
                         &head, &name, &value);
        // The head always points at the start of the caller's buffer, never into the payload.
        EXPECT_EQ(head, datax);
        EXPECT_STREQ(head, c.head);
        if (c.name == nullptr)
            EXPECT_EQ(name, nullptr);
        else
            EXPECT_STREQ(name, c.name);
        if (c.value == nullptr)
            EXPECT_EQ(value, nullptr);
        else
            EXPECT_STREQ(value, c.value);
    }
}

TEST_F(ProtocolTest, ReceiveStepClearsTheBufferAndStaysInsideIt) {
    char datax[RECEIVE_BUFFER_SIZE];
    // The buffer is prefilled with 'Q' so that any byte the receive step fails to clear shows up.
    memset(datax, 'Q', sizeof(datax));
    char *head, *name, *value;
    receive_datagram(reinterpret_cast<const uint8_t *>("ab"), 2, datax, &head, &name, &value);
    EXPECT_STREQ(head, "ab");
    // Every byte after the two copied characters must be zero, not only the terminator.
    for (int i = 2; i < RECEIVE_BUFFER_SIZE; i++) ASSERT_EQ(datax[i], 0) << "byte " << i;

    // A length beyond the buffer is cut so the text still ends inside it.
    std::string big(400, 'a');
    receive_datagram(reinterpret_cast<const uint8_t *>(big.data()), static_cast<int>(big.size()), datax, &head, &name,
                     &value);
    // A 400-byte payload keeps RECEIVE_BUFFER_SIZE - 1 characters, leaving the last byte for the
    // NUL.
    EXPECT_EQ(strlen(head), static_cast<size_t>(RECEIVE_BUFFER_SIZE - 1));
    // A negative length is treated as nothing received and gives an empty text.
    receive_datagram(reinterpret_cast<const uint8_t *>(big.data()), -3, datax, &head, &name, &value);
    EXPECT_STREQ(head, "");
}

// The newer words: strict numbers, no wrap-around, and get's any-kind lookup.
TEST_F(ProtocolTest, NewerWordsParseToTheirRecords) {
    // The newer words are stricter than counter_set. A failed number leaves val1 at -1:
    // "timer_set|clock|9223372036854775808" is refused, where counter_set takes the same text as
    // INT64_MIN. A get with an unknown name still gives eCMD_GET with idx -1, but an empty name is
    // refused.
    const std::vector<DatagramCase> cases = {
        // Named timer words look in the timer table only.
        {"timer_reset|clock", eCMD_TIMER_RESET, 0, -1, -1},
        {"timer_toggle|clock", eCMD_TIMER_TOGGLE, 0, -1, -1},
        {"timer_reset|score", eCMD_NO_OP, -1, -1, -1},
        {"timer_toggle|Clock", eCMD_NO_OP, -1, -1, -1},
        {"timer_reset|clock|", eCMD_NO_OP, -1, -1, -1},
        {"timer_toggle|clock|1", eCMD_NO_OP, -1, -1, -1},
        {"timer_reset", eCMD_NO_OP, -1, -1, -1},
        {"timer_reset|", eCMD_NO_OP, -1, -1, -1},
        // MILLISECONDS: digits only, 0 to INT64_MAX.
        {"timer_set|clock|0", eCMD_TIMER_SET, 0, 0, -1},
        {"timer_set|clock|90000", eCMD_TIMER_SET, 0, 90000, -1},
        {"timer_set|clock|007", eCMD_TIMER_SET, 0, 7, -1},
        {"timer_set|clock|9223372036854775807", eCMD_TIMER_SET, 0, INT64_MAX, -1},
        {"timer_set|clock|9223372036854775808", eCMD_NO_OP, 0, -1, -1},
        {"timer_set|clock|" + kMaxU64, eCMD_NO_OP, 0, -1, -1},
        {"timer_set|clock|99999999999999999999999", eCMD_NO_OP, 0, -1, -1},
        {"timer_set|clock|", eCMD_NO_OP, 0, -1, -1},
        {"timer_set|clock|+5", eCMD_NO_OP, 0, -1, -1},
        {"timer_set|clock|-5", eCMD_NO_OP, 0, -1, -1},
        {"timer_set|clock| 5", eCMD_NO_OP, 0, -1, -1},
        {"timer_set|clock|5 ", eCMD_NO_OP, 0, -1, -1},
        {"timer_set|clock|0x10", eCMD_NO_OP, 0, -1, -1},
        {"timer_set|clock|5|6", eCMD_NO_OP, 0, -1, -1},
        {"timer_set|clock", eCMD_NO_OP, -1, -1, -1},
        {"timer_set|score|5", eCMD_NO_OP, -1, -1, -1},
        // DELTA: optional sign, digits, within the int64_t range.
        {"counter_add|score|5", eCMD_COUNTER_ADD, 0, 5, -1},
        {"counter_add|other|+5", eCMD_COUNTER_ADD, 1, 5, -1},
        {"counter_add|score|-3", eCMD_COUNTER_ADD, 0, -3, -1},
        {"counter_add|score|-0", eCMD_COUNTER_ADD, 0, 0, -1},
        {"counter_add|score|9223372036854775807", eCMD_COUNTER_ADD, 0, INT64_MAX, -1},
        {"counter_add|score|+9223372036854775807", eCMD_COUNTER_ADD, 0, INT64_MAX, -1},
        {"counter_add|score|-9223372036854775808", eCMD_COUNTER_ADD, 0, INT64_MIN, -1},
        {"counter_add|score|9223372036854775808", eCMD_NO_OP, 0, -1, -1},
        {"counter_add|score|-9223372036854775809", eCMD_NO_OP, 0, -1, -1},
        {"counter_add|score|" + kMaxU64, eCMD_NO_OP, 0, -1, -1},
        {"counter_add|score|", eCMD_NO_OP, 0, -1, -1},
        {"counter_add|score|-", eCMD_NO_OP, 0, -1, -1},
        {"counter_add|score|+", eCMD_NO_OP, 0, -1, -1},
        {"counter_add|score|--3", eCMD_NO_OP, 0, -1, -1},
        {"counter_add|score|+-3", eCMD_NO_OP, 0, -1, -1},
        {"counter_add|score| 3", eCMD_NO_OP, 0, -1, -1},
        {"counter_add|score|3x", eCMD_NO_OP, 0, -1, -1},
        {"counter_add|score|1|2", eCMD_NO_OP, 0, -1, -1},
        {"counter_add|score", eCMD_NO_OP, -1, -1, -1},
        {"counter_add|clock|1", eCMD_NO_OP, -1, -1, -1},
        {"counter_add|Score|1", eCMD_NO_OP, -1, -1, -1},
        // get: a counter, a timer or neither; val1 tells which kind.
        {"get|score", eCMD_GET, 0, eType_Counter, -1},
        {"get|other", eCMD_GET, 1, eType_Counter, -1},
        {"get|clock", eCMD_GET, 0, eType_Timer, -1},
        {"get|nobody", eCMD_GET, -1, -1, -1},
        {"get|Score", eCMD_GET, -1, -1, -1},
        {"get|", eCMD_NO_OP, -1, -1, -1},
        {"get", eCMD_NO_OP, -1, -1, -1},
        {"get|score|", eCMD_NO_OP, -1, -1, -1},
        {"get|score|1", eCMD_NO_OP, -1, -1, -1},
        {"get|score\r\n", eCMD_GET, 0, eType_Counter, -1},
        {"Get|score", -1, -1, -1, -1},
        {"get_score", -1, -1, -1, -1},
        {"counter_ad|score|1", -1, -1, -1, -1},
    };
    expect_records(cases);
}

// Names shared by a counter and a timer only occur in hand-made tables; get
// then answers for the counter.
TEST_F(ProtocolTest, GetPrefersTheCounterWhenANameIsBoth) {
    // twin becomes timer 1 after clock and counter 2 after score and other. get reports counter 2,
    // while timer_reset still finds timer 1.
    add_timer("twin", 0);
    add_counter("twin", 0);
    uCommandDetail d = parse("get|twin");
    EXPECT_EQ(d.op, eCMD_GET);
    EXPECT_EQ(d.val1, eType_Counter);
    EXPECT_EQ(d.idx, 2);
    EXPECT_EQ(parse("timer_reset|twin").idx, 1);
}

// read_milliseconds takes digits only, 0 to INT64_MAX. read_delta also allows one leading sign and
// reaches down to INT64_MIN. Both must consume the whole text, and on failure they leave the
// output untouched.
TEST(StrictNumbers, MillisecondsAndDeltaReadTheWholeTextOrNothing) {
    struct Case {
        const char *text;
        bool ms_ok;
        int64_t ms;
        bool delta_ok;
        int64_t delta;
    } cases[] = {
        {"0", true, 0, true, 0},
        {"1234", true, 1234, true, 1234},
        {"0009", true, 9, true, 9},
        {"9223372036854775807", true, INT64_MAX, true, INT64_MAX},
        {"9223372036854775808", false, 0, false, 0},
        {"92233720368547758070", false, 0, false, 0},
        {"+12", false, 0, true, 12},
        {"-12", false, 0, true, -12},
        {"-9223372036854775808", false, 0, true, INT64_MIN},
        {"-9223372036854775809", false, 0, false, 0},
        {"-18446744073709551616", false, 0, false, 0},
        {"", false, 0, false, 0},
        {"-", false, 0, false, 0},
        {"+", false, 0, false, 0},
        {"1-", false, 0, false, 0},
        {"1 ", false, 0, false, 0},
        {"0x1", false, 0, false, 0},
        {"1|2", false, 0, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // 4242 is a sentinel that shows a failed read wrote nothing.
        int64_t v = 4242;
        EXPECT_EQ(read_milliseconds(c.text, &v), c.ms_ok);
        EXPECT_EQ(v, c.ms_ok ? c.ms : 4242);
        v = 4242;
        EXPECT_EQ(read_delta(c.text, &v), c.delta_ok);
        EXPECT_EQ(v, c.delta_ok ? c.delta : 4242);
    }
    int64_t v = 1;
    EXPECT_FALSE(read_milliseconds(nullptr, &v));
    EXPECT_FALSE(read_delta(nullptr, &v));
}

// read_number stops at the first non-digit and returns a pointer past the digits. It takes no sign
// and wraps modulo 2^64: "18446744073709551617" is 2^64+1 and reads as 1. With no digits it gives
// value 0 and consumes nothing.
TEST(ReadNumber, ReadsDigitsAndStopsAtTheFirstOther) {
    struct Case {
        const char *text;
        int64_t value;
        size_t consumed;
    } cases[] = {
        {"", 0, 0},
        {"x", 0, 0},
        {"0", 0, 1},
        {"25|", 25, 2},
        {"007", 7, 3},
        {"-5", 0, 0},
        {"12a4", 12, 2},
        {"9223372036854775807", INT64_MAX, 19},
        {"18446744073709551615", -1, 20},
        {"18446744073709551617", 1, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The text is copied into a std::string because read_number takes a writable char pointer.
        std::string buf = c.text;
        int64_t v = 12345;
        char *end = read_number(&buf[0], &v);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(static_cast<size_t>(end - &buf[0]), c.consumed);
    }
}

}  // namespace
