// The game document: the game file read as an INI document for the whole
// run, the names of its header section and value keys, reading and writing
// the stored values, and saving (merging into the file when someone edited
// it meanwhile).
//
// A file that has no [tickboard_game] section when it is loaded is not a
// game file: the show loads (empty, with the documented warning) but every
// save is refused with an error line, so the file stays byte for byte.
#ifndef TICKBOARD_SERVER_GAME_DOCUMENT_H
#define TICKBOARD_SERVER_GAME_DOCUMENT_H

#include <cstdint>

#include "common/ini.h"
#include "server/items.h"

// Section and key names of the game file.
constexpr const char *GAME_HEADER_GROUP = "tickboard_game";
constexpr const char *KEY_CURRENT_TIME = "current_time";
constexpr const char *KEY_CURRENT_COUNTER = "current_counter";

// The document, owned here: read by open_game_document, written back by
// save_game_document, dropped by release_game_document.
extern INIFILE *config_ini;

// Reads the game file into `config_ini`, noting first how the file looks on
// disk so that a later save can tell whether someone changed it. False after
// naming the file and the system's reason.
bool open_game_document(const char *path);
// The file the document came from ("" before open_game_document).
const char *game_document_path(void);
// True when the loaded document had the [tickboard_game] section.
bool is_game_document(void);
// Drops the document and forgets the file.
void release_game_document(void);

// Stored 64-bit values ("current_time", "current_counter"): a lower-case "x"
// as second character means hexadecimal after the first two characters,
// saturating at the largest 64-bit value; otherwise decimal with an optional
// sign (a minus negates modulo 2^64), saturating at the largest value. The
// counter form takes the hexadecimal pattern as two's complement and
// saturates decimals at the ends of the signed range.
uint64_t parse_stored_unsigned(const char *value);
int64_t parse_stored_signed(const char *value);
// A timer's "countdown" key: milliseconds, "0x" and hexadecimal digits or
// decimal digits, read up to the first other character (none: 0) and
// clamped to 0 .. MAX_COUNTDOWN_MS. 0 means an ordinary timer.
uint64_t parse_countdown(const char *value);

// Write a timer's elapsed time ("current_time") or a counter's value
// ("current_counter") into the document, as "0x" and hexadecimal.
void store_timer_value(const uItem *item);
void store_counter_value(const uItem *item);
// Writes the document to the game file. When the file changed on disk since
// it was loaded or last saved, the file as it is now gets only the values
// ("current_counter", "current_time" of the server's items) and becomes the
// document. A failure is logged with the file and the reason; false then,
// and the values stay in memory for the next save.
bool save_game_document(void);
// Writes the "current_counter" and "current_time" values that `from` holds
// for the groups of the server's timers and counters into `into`; nothing
// else of `into` changes.
void merge_values(INIFILE *from, INIFILE *into);

#endif
