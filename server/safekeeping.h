// Keeping values safe: the one save of the game file (reported when it
// fails, and keeping what the user wrote into the file meanwhile), autosave
// and the save when the server is asked to quit.
#ifndef TICKBOARD_SERVER_SAFEKEEPING_H
#define TICKBOARD_SERVER_SAFEKEEPING_H

#include <cstdint>

#include "common/ini.h"
#include "server/items.h"

constexpr uint32_t AUTOSAVE_MAX_SECONDS = 3600;

// Seconds from a value change to its save; 0 is off (the default). Set by
// the settings file, then the command line.
extern uint32_t autosave_seconds;

// Plain decimal 0 to 3600 without sign, blanks or leading zeros.
bool parse_autosave_seconds(const char *text, uint32_t *seconds);

// Notes how the game file looks on disk; called just before it is loaded,
// so that a later save can tell whether someone changed it.
void remember_game_file(void);
// The values as loaded count as saved.
void safekeeping_start(void);
// Write a timer's elapsed time ("current_time") or a counter's value
// ("current_counter") into the game document, as "0x" and hexadecimal.
void store_timer_value(uItem *item);
void store_counter_value(uItem *item);
// Writes every timer and counter into the game document and saves it, as
// "flush" does.
void save_all_values(void);
// Writes `config_ini` to `game_file`. When the file changed on disk since it
// was loaded or last saved, the file as it is now gets only the values
// ("current_counter", "current_time" of the server's items) and becomes the
// document. A failure is logged with the file and the reason; false then,
// and the values stay in memory for the next save.
bool save_game_document(void);
// Writes the "current_counter" and "current_time" values that `from` holds
// for the groups of the server's timers and counters into `into`; nothing
// else of `into` changes.
void merge_values(INIFILE *from, INIFILE *into);
// Every value in the item tables has just reached the file.
void note_values_saved(void);
// Called once per frame after drawing: saves every value once the oldest
// unsaved change is about to be `autosave_seconds` old. A running timer
// counts as a change.
void autosave_tick(uint64_t now_ms);
// A quit event or a window's close request arrived.
void note_quit_request(void);
// After the frame loop: with autosave on, a quit saves every value once more.
void save_on_quit(void);
// Forgets the file, values and requests (shutdown, tests).
void release_safekeeping(void);

#endif
