// Loading the game configuration file into the item tables.
//
// LoadGameConfig reads `game_file` into `config_ini` and fills `items` and
// the kind tables: top-level timers, counters and texts first (in that order,
// each in configuration order), then every game bar followed directly by its
// attached counters, timers and texts. Each item gets its window, background
// texture and glyph atlas on the way (server/graphics.h); the tables
// themselves come from create_item_tables (server/items.h). A game file that
// cannot be opened or read is named with the system's reason; one without a
// [tickboard_game] section loads with a warning. The first failure ends the
// load with "Error loading game configs\n"; what was loaded so far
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

// The game document, loaded by LoadGameConfig for the whole run and written
// back by the saves of server/commands.h.
extern INIFILE *config_ini;

// All return 0 on success, 1 on failure.
int LoadGameConfig(void);
// Drops the game document (the item tables are released by server/items.h).
void release_game_document(void);
int LoadTimer(INIFILE *passed_ini_in, uint32_t idx, uItem *item);
int LoadCounter(INIFILE *passed_ini_in, uint32_t idx, uItem *item);
int LoadText(INIFILE *passed_ini_in, uint32_t idx, uItem *item);
int LoadGameBar(INIFILE *passed_ini_in, int idx, uItem *item);
int LoadBaseItem(INIFILE *passed_ini_in, const char *group, uItem *item);
int load_common(INIFILE *passed_ini_in, const char *group, uCommon *common);
int load_font(INIFILE *passed_ini_in, const char *group, uFont *font);

// Stored 64-bit values ("current_time", "current_counter"): a lower-case "x"
// as second character means hexadecimal after the first two characters,
// saturating at the largest 64-bit value; otherwise decimal. The counter form
// takes the hexadecimal pattern as two's complement and saturates decimals
// at the ends of the signed range.
uint64_t parse_stored_unsigned(const char *value);
// Longest countdown: 99 days 23:59:59, the most a timer's day field shows.
constexpr uint64_t MAX_COUNTDOWN_MS = 8639999000ULL;
// A timer's "countdown" key: milliseconds, "0x" and hexadecimal digits or
// decimal digits, read up to the first other character (none: 0) and
// clamped to 0 .. MAX_COUNTDOWN_MS. 0 means an ordinary timer.
uint64_t parse_countdown(const char *value);
int64_t parse_stored_signed(const char *value);

#endif
