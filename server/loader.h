// Loading the game configuration file into the item tables.
//
// LoadGameConfig reads the game file into the game document and fills `items` and
// the kind tables: top-level timers, counters and texts first (in that order,
// each in configuration order), then every game bar followed directly by its
// attached counters, timers and texts. Each item gets its window, background
// texture and glyph atlas on the way (server/graphics.h); the tables
// themselves come from create_item_tables (server/items.h). A game file that
// cannot be opened or read is named with the system's reason; one without a
// [tickboard_game] section loads with a warning, and mistakes in the file
// are named as they are read (server/game_warnings.h). The first failure
// ends the load with "Error loading game configs\n"; what was loaded so far
// stays in the tables for shutdown_counters_and_timers to release.
//
// Encodings: a caption's "text", a "window_title" and a game bar's "name"
// are each stored in UTF-8: as written when the value is valid UTF-8 with a
// byte above 127, else read as Latin-1 and converted (common/text_encoding.h).
// Names, file names and the document itself are kept byte for byte, so
// saving never re-encodes anything.
//
// Limits: 16 attached items per game bar, 256 records, 256 entries per kind
// table; a configuration that needs more is refused, naming the game bar or
// the count.
//
// Ownership: every string stored in an item is a heap string (malloc/strdup)
// owned by that item and freed with free() at shutdown.
#ifndef TICKBOARD_SERVER_LOADER_H
#define TICKBOARD_SERVER_LOADER_H

#include <cstdint>

#include "common/ini.h"
#include "server/items.h"
#include "server/options.h"

// All return 0 on success, 1 on failure. LoadGameConfig opens the game
// document (server/game_document.h) and builds the items from it; fonts and
// pictures are looked up in the options' folders.
int LoadGameConfig(const ServerOptions &opts);
int LoadTimer(INIFILE *passed_ini_in, uint32_t idx, uItem *item);
int LoadCounter(INIFILE *passed_ini_in, uint32_t idx, uItem *item);
int LoadText(INIFILE *passed_ini_in, uint32_t idx, uItem *item);
int LoadGameBar(INIFILE *passed_ini_in, int idx, uItem *item);
int LoadBaseItem(INIFILE *passed_ini_in, const char *group, uItem *item);
int load_common(INIFILE *passed_ini_in, const char *group, uCommon *common);
int load_font(INIFILE *passed_ini_in, const char *group, uFont *font);

#endif
