// The item table and kind tables: creation, lookups and release.
#ifndef TICKBOARD_SERVER_ITEMS_H
#define TICKBOARD_SERVER_ITEMS_H

#include "server/main.h"

// Empty tables (any earlier ones released first); false when memory runs
// out, in which case shutdown_counters_and_timers still frees what was made.
bool create_item_tables(void);
// The window an item draws into: its game bar's for attached items.
uWindow *GetWindow(uItem *item);
// Index of the first free record (the number of records in use while loading).
uint32_t GetLastIndex(void);
// Exact, case-sensitive lookups; -1 when no item bears the name.
int64_t NamedCounterToIndex(const char *name);
int64_t NamedTimerToIndex(const char *name);

void release_font(uFont *font);
void release_window(uWindow *window);
void release_common(uCommon *common);
// Releases every record (textures before renderers) and frees the tables.
void shutdown_counters_and_timers(void);

#endif
