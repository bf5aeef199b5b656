// Hand-built item tables for tests and fuzz targets, laid out the way the
// loader lays them out (top-level timers, then counters). Needs no test
// framework.
#ifndef TICKBOARD_TESTS_SERVER_ITEM_BUILDERS_H
#define TICKBOARD_TESTS_SERVER_ITEM_BUILDERS_H

#include <cstdlib>
#include <cstring>
#include <string>

#include "server/items.h"

// Empty tables, made by the server's own create_item_tables; release with
// shutdown_counters_and_timers() or shutdown_server().
inline bool make_tables() { return create_item_tables(); }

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
