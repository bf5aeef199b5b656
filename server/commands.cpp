// Carrying out parsed commands on timers and counters: the one executor
// every input ends in.
#include "server/commands.h"

#include <cstdio>

#include "common/logwrite.h"
#include "common/wire.h"
#include "server/game_document.h"
#include "server/items.h"
#include "server/random.h"
#include "server/safekeeping.h"

bool do_loops = false;

static bool timer_index_ok(int64_t idx) { return static_cast<uint64_t>(idx) < timer_count; }

static bool counter_index_ok(int64_t idx) { return static_cast<uint64_t>(idx) < counter_count; }

// A countdown with no time left does not start: it would only stop again.
static void start_timer(uItem *item) {
    uTimerData *timer = &item->t.timer;
    if (timer->countdown != 0 && timer->ticks >= timer->countdown) return;
    timer->start_ticks = SDL_GetTicks64();
    timer->status = eSTATUS_RUNNING;
}

void stop_timer(uItem *item) {
    item->t.timer.status = eSTATUS_STOPPED;
    store_timer_value(item);
    save_game_document();
}

uint32_t settle_timers(uint64_t now) {
    uint32_t ran_out = 0;
    for (uint32_t i = 0; i < timer_count; i++) {
        if (!advance_timer(timers[i], now)) continue;
        stop_timer(timers[i]);
        ran_out++;
    }
    return ran_out;
}

// Only the countdowns that have run out by now are brought up to date: the
// other timers keep the time of their last drawing, as a command finds them.
static void stop_run_out_countdowns(uint64_t now) {
    for (uint32_t i = 0; i < timer_count; i++) {
        bool ran_out = false;
        timer_as_of(&timers[i]->t.timer, now, &ran_out);
        if (!ran_out) continue;
        advance_timer(timers[i], now);
        stop_timer(timers[i]);
    }
}

// A running timer counts on from the new value from now on.
static void set_elapsed(uItem *item, uint64_t ticks) {
    item->t.timer.ticks = ticks;
    if (item->t.timer.status == eSTATUS_RUNNING) item->t.timer.start_ticks = SDL_GetTicks64();
}

int format_get_answer(char *buf, size_t size, const uCommandDetail *detail, const char *requested, uint64_t now) {
    if (detail->val1 == eType_Counter && counter_index_ok(detail->idx)) {
        const uItem *item = counters[detail->idx];
        return snprintf(buf, size, "counter %s %lld\n", item->common.name,
                        static_cast<long long>(item->t.counter.counter));
    }
    if (detail->val1 == eType_Timer && timer_index_ok(detail->idx)) {
        const uItem *item = timers[detail->idx];
        // A countdown that has run out by now is answered stopped; the loop
        // stops and saves it right after.
        bool ran_out = false;
        uTimerData as_of = timer_as_of(&item->t.timer, now, &ran_out);
        const uTimerData *timer = &as_of;
        const char *state = timer->status == eSTATUS_RUNNING && !ran_out ? "running" : "stopped";
        if (timer->countdown == 0)
            return snprintf(buf, size, "timer %s %llu %s\n", item->common.name,
                            static_cast<unsigned long long>(timer->ticks), state);
        return snprintf(buf, size, "timer %s %llu %s %llu\n", item->common.name,
                        static_cast<unsigned long long>(timer->ticks), state,
                        static_cast<unsigned long long>(timer_left_ms(timer)));
    }
    return snprintf(buf, size, "unknown %s\n", requested != nullptr ? requested : "");
}

// Counter arithmetic wraps like the 64-bit two's complement it is stored in.
static int64_t wrap_add(int64_t v, int64_t d) {
    return static_cast<int64_t>(static_cast<uint64_t>(v) + static_cast<uint64_t>(d));
}

static void set_random(uItem *item, int64_t val1, int64_t val2) {
    if (static_cast<uint64_t>(val1) > 2147483647u || static_cast<uint64_t>(val2) > 2147483647u) return;
    int32_t a = static_cast<int32_t>(val1), b = static_cast<int32_t>(val2);
    int32_t qmax = a > b ? a : b;
    int32_t qmin = a > b ? b : a;
    uint32_t n = static_cast<uint32_t>(qmax - qmin) + 1u;
    item->t.counter.counter = static_cast<int64_t>(qmin) + random_zero_or_less_than_n(n);
}

void process_command(uCommandDetail *detail) {
    _LogWrite(LOG_FILE_NAME, __func__, __LINE__, LOG_DEBUG, "cmd=%u, idx=%lli val1=%lli val2=%lli\n",
              static_cast<unsigned>(detail->op), static_cast<long long>(detail->idx),
              static_cast<long long>(detail->val1), static_cast<long long>(detail->val2));
    int64_t idx = detail->idx;
    switch (detail->op) {
    case eCMD_FLUSH:
        save_all_values();
        break;
    case eCMD_SHUTDOWN:
        do_loops = false;
        note_shutdown_save(save_all_values());
        break;
    case eCMD_STOP_ALL_TIMERS:
        for (uint32_t i = 0; i < timer_count; i++) {
            timers[i]->t.timer.status = eSTATUS_STOPPED;
            store_timer_value(timers[i]);
        }
        save_game_document();
        break;
    case eCMD_START_ALL_TIMERS:
        for (uint32_t i = 0; i < timer_count; i++) start_timer(timers[i]);
        break;
    case eCMD_TIMER_START:
        if (timer_index_ok(idx)) start_timer(timers[idx]);
        break;
    case eCMD_TIMER_STOP:
        if (timer_index_ok(idx)) stop_timer(timers[idx]);
        break;
    case eCMD_TIMER_RESET:
        if (timer_index_ok(idx)) set_elapsed(timers[idx], 0);
        break;
    case eCMD_TIMER_SET:
        // The parser only lets 0 to INT64_MAX through.
        if (timer_index_ok(idx) && detail->val1 >= 0) set_elapsed(timers[idx], static_cast<uint64_t>(detail->val1));
        break;
    case eCMD_TIMER_TOGGLE:
        if (!timer_index_ok(idx)) break;
        if (timers[idx]->t.timer.status == eSTATUS_RUNNING)
            stop_timer(timers[idx]);
        else
            start_timer(timers[idx]);
        break;
    case eCMD_COUNTER_ADD:
        if (counter_index_ok(idx))
            counters[idx]->t.counter.counter = wrap_add(counters[idx]->t.counter.counter, detail->val1);
        break;
    case eCMD_INC_COUNTER:
        if (counter_index_ok(idx)) counters[idx]->t.counter.counter = wrap_add(counters[idx]->t.counter.counter, 1);
        break;
    case eCMD_DEC_COUNTER:
        if (counter_index_ok(idx)) counters[idx]->t.counter.counter = wrap_add(counters[idx]->t.counter.counter, -1);
        break;
    case eCMD_SET_COUNTER:
        if (counter_index_ok(idx)) counters[idx]->t.counter.counter = detail->val1;
        break;
    case eCMD_SET_RANDOM:
        if (counter_index_ok(idx)) set_random(counters[idx], detail->val1, detail->val2);
        break;
    case eCMD_CLEAR_COUNTER:
        if (counter_index_ok(idx)) counters[idx]->t.counter.counter = 0;
        break;
    default:
        // eCMD_GET needs the sender's address: the frame loop answers it.
        break;
    }
}

void run_command_text(const uint8_t *data, int len, uint64_t now, std::string *answer) {
    answer->clear();
    // A countdown that ran out since the last pass is stopped and saved
    // first, so that the command (and a get's answer) finds it stopped.
    stop_run_out_countdowns(now);
    char datax[RECEIVE_BUFFER_SIZE];
    char *cmdHead, *namedItem, *valStart;
    receive_datagram(data, len, datax, &cmdHead, &namedItem, &valStart);
    uCommandDetail detail;
    parse_command(&detail, cmdHead, namedItem, valStart);
    if (detail.op == eCMD_HELLO) {
        char reply[32];
        format_hello_reply(reply, sizeof(reply));
        *answer = reply;
        return;
    }
    process_command(&detail);
    if (detail.op != eCMD_GET) return;
    // The answer goes back in one datagram, NUL included.
    char text[DATAGRAM_SIZE];
    int n = format_get_answer(text, sizeof(text), &detail, namedItem, now);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(text)) {
        LOG_ERROR_MSG("The answer to get|%s does not fit in one datagram of %d bytes; none is sent\n", namedItem,
                      DATAGRAM_SIZE);
        return;
    }
    *answer = text;
}
