// Hand-built item tables for the server's unit tests, laid out the way the
// loader lays them out (top-level timers, then counters); temporary folders
// and file reads come from the shared test helpers.
#ifndef TICKBOARD_TESTS_SERVER_FIXTURE_H
#define TICKBOARD_TESTS_SERVER_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "server/args.h"
#include "server/items.h"
#include "server/main.h"
#include "tests/support/test_support.h"

// Creates empty tables as the loader does; release with
// shutdown_counters_and_timers().
inline void make_tables() {
    items = static_cast<uItem *>(calloc(MAX_ITEMS, sizeof(uItem)));
    timers = static_cast<uItem **>(calloc(MAX_KIND_ITEMS, sizeof(uItem *)));
    counters = static_cast<uItem **>(calloc(MAX_KIND_ITEMS, sizeof(uItem *)));
    texts = static_cast<uItem **>(calloc(MAX_KIND_ITEMS, sizeof(uItem *)));
    gamebars = static_cast<uItem **>(calloc(MAX_KIND_ITEMS, sizeof(uItem *)));
    total_count = timer_count = counter_count = text_count = gamebar_count = 0;
}

inline uItem *add_item(int type, const char *name, const char *group) {
    uItem *it = &items[total_count++];
    it->item_type = type;
    it->common.name = name != nullptr ? strdup(name) : nullptr;
    it->common.ini_group = group != nullptr ? strdup(group) : nullptr;
    return it;
}

inline uItem *add_counter(const char *name, int64_t value) {
    std::string group = std::string("counter_") + name;
    uItem *it = add_item(eType_Counter, name, group.c_str());
    it->t.counter.counter = value;
    counters[counter_count++] = it;
    return it;
}

inline uItem *add_timer(const char *name, uint64_t ticks) {
    std::string group = std::string("timer_") + name;
    uItem *it = add_item(eType_Timer, name, group.c_str());
    it->t.timer.ticks = ticks;
    timers[timer_count++] = it;
    return it;
}

#endif
