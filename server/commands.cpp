// Carrying out parsed commands on timers and counters, and writing their
// values back into the game document and file.
#include "server/commands.h"

#include <cstdio>

#include "common/logwrite.h"
#include "server/args.h"
#include "server/ini_stuff.h"
#include "server/items.h"
#include "server/random.h"
#include "server/safekeeping.h"

bool do_loops = false;

static void write_value(uItem *item, const char *key, uint64_t value) {
    char buff[32];
    snprintf(buff, sizeof(buff), "0x%llX", static_cast<unsigned long long>(value));
    if (config_ini != nullptr && item->common.ini_group != nullptr)
        INI_UpdateItem(config_ini, item->common.ini_group, key, buff);
}

static void write_timer(uItem *item) { write_value(item, "current_time", item->t.timer.ticks); }

static void write_counter(uItem *item) {
    write_value(item, "current_counter", static_cast<uint64_t>(item->t.counter.counter));
}

// A failed save is logged and keeps the values in memory for the next save.
static bool save_game_file(void) { return save_game_document(); }

static void flush_all(void) {
    for (uint32_t i = 0; i < timer_count; i++) write_timer(timers[i]);
    for (uint32_t i = 0; i < counter_count; i++) write_counter(counters[i]);
    if (save_game_file()) note_values_saved();
}

void save_all_values(void) { flush_all(); }

static void start_timer(uItem *item) {
    item->t.timer.start_ticks = SDL_GetTicks64();
    item->t.timer.status = eSTATUS_RUNNING;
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

static bool timer_index_ok(int64_t idx) { return static_cast<uint64_t>(idx) < timer_count; }

static bool counter_index_ok(int64_t idx) { return static_cast<uint64_t>(idx) < counter_count; }

void process_command(uCommandDetail *detail) {
    _LogWrite(LOG_FILE_NAME, __func__, __LINE__, LOG_DEBUG, "cmd=%u, idx=%lli val1=%lli val2=%lli\n",
              static_cast<unsigned>(detail->op), static_cast<long long>(detail->idx),
              static_cast<long long>(detail->val1), static_cast<long long>(detail->val2));
    int64_t idx = detail->idx;
    switch (detail->op) {
    case eCMD_FLUSH:
        flush_all();
        break;
    case eCMD_SHUTDOWN:
        do_loops = false;
        flush_all();
        break;
    case eCMD_STOP_ALL_TIMERS:
        for (uint32_t i = 0; i < timer_count; i++) {
            timers[i]->t.timer.status = eSTATUS_STOPPED;
            write_timer(timers[i]);
        }
        save_game_file();
        break;
    case eCMD_START_ALL_TIMERS:
        for (uint32_t i = 0; i < timer_count; i++) start_timer(timers[i]);
        break;
    case eCMD_TIMER_START:
        if (timer_index_ok(idx)) start_timer(timers[idx]);
        break;
    case eCMD_TIMER_STOP:
        if (!timer_index_ok(idx)) break;
        timers[idx]->t.timer.status = eSTATUS_STOPPED;
        write_timer(timers[idx]);
        save_game_file();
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
        break;
    }
}
