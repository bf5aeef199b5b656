// Placeholder loader until the item loaders land: loads the game document
// and creates the tables empty.
#include "server/ini_stuff.h"

#include <cstdlib>

#include "server/args.h"

// Opens game_file into config_ini, then makes fresh zero-filled tables. If the file fails to load,
// 1 is returned before any table is touched. calloc zeroes the records, so every item_type starts
// at 0 and each record counts as free. All five counts restart at 0. The result is 0 only when all
// five allocations succeed.
int LoadGameConfig(void) {
    config_ini = INI_load(game_file);
    if (config_ini == nullptr) return 1;
    items = static_cast<uItem *>(calloc(MAX_ITEMS, sizeof(uItem)));
    timers = static_cast<uItem **>(calloc(MAX_KIND_ITEMS, sizeof(uItem *)));
    counters = static_cast<uItem **>(calloc(MAX_KIND_ITEMS, sizeof(uItem *)));
    texts = static_cast<uItem **>(calloc(MAX_KIND_ITEMS, sizeof(uItem *)));
    gamebars = static_cast<uItem **>(calloc(MAX_KIND_ITEMS, sizeof(uItem *)));
    total_count = timer_count = counter_count = text_count = gamebar_count = 0;
    if (!items || !timers || !counters || !texts || !gamebars) return 1;
    return 0;
}
int LoadTimer(INIFILE *, uint32_t, uItem *) { return 1; }
int LoadCounter(INIFILE *, uint32_t, uItem *) { return 1; }
int LoadText(INIFILE *, uint32_t, uItem *) { return 1; }
int LoadGameBar(INIFILE *, int, uItem *) { return 1; }
int LoadBaseItem(INIFILE *, const char *, uItem *) { return 1; }
int load_common(INIFILE *, const char *, uCommon *) { return 1; }
int load_font(INIFILE *, const char *, uFont *) { return 0; }
