// Carrying out parsed commands on timers and counters, and writing their
// values back into the game document and file.
#include "server/commands.h"

#include <cstdio>

#include "common/logwrite.h"
#include "server/args.h"
#include "server/loader.h"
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

static void stop_timer(uItem *item) {
    item->t.timer.status = eSTATUS_STOPPED;
    store_timer_value(item);
    save_game_document();
}

// A running timer counts on from the new value from now on.
static void set_elapsed(uItem *item, uint64_t ticks) {
    item->t.timer.ticks = ticks;
    if (item->t.timer.status == eSTATUS_RUNNING) item->t.timer.start_ticks = SDL_GetTicks64();
}

bool advance_timer(uItem *item, uint64_t now) {
    uTimerData *timer = &item->t.timer;
    if (timer->status != eSTATUS_RUNNING) return false;
    timer->ticks = timer->ticks + now - timer->start_ticks;
    timer->start_ticks = now;
    if (timer->countdown == 0 || timer->ticks < timer->countdown) return false;
    timer->ticks = timer->countdown;
    stop_timer(item);
    return true;
}

uint64_t timer_left_ms(const uTimerData *timer) {
    if (timer->countdown == 0 || timer->ticks >= timer->countdown) return 0;
    return timer->countdown - timer->ticks;
}

uint64_t timer_shown_ms(const uTimerData *timer) {
    if (timer->countdown == 0) return timer->ticks;
    // Rounded up, so a ten-minute countdown shows 10:00 for its first second.
    return (timer_left_ms(timer) + 999) / 1000 * 1000;
}

uint64_t ms_until_timer_changes(const uTimerData *timer) {
    if (timer->status != eSTATUS_RUNNING) return UINT64_MAX;
    if (timer->countdown == 0) return 1000 - timer->ticks % 1000;
    // The shown second drops when the time left reaches a whole second.
    uint64_t left = timer_left_ms(timer);
    if (left == 0) return 0;
    return left % 1000 == 0 ? 1000 : left % 1000;
}

int format_get_answer(char *buf, size_t size, const uCommandDetail *detail, const char *requested, uint64_t now) {
    if (detail->val1 == eType_Counter && counter_index_ok(detail->idx)) {
        const uItem *item = counters[detail->idx];
        return snprintf(buf, size, "counter %s %lld\n", item->common.name,
                        static_cast<long long>(item->t.counter.counter));
    }
    if (detail->val1 == eType_Timer && timer_index_ok(detail->idx)) {
        uItem *item = timers[detail->idx];
        advance_timer(item, now);
        const uTimerData *timer = &item->t.timer;
        const char *state = timer->status == eSTATUS_RUNNING ? "running" : "stopped";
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
        save_all_values();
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
