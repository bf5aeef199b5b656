// Keeping values safe: saving every value, autosave, the save when the
// server is asked to quit, and the rescue of the values when that save
// fails.
#ifndef TICKBOARD_SERVER_SAFEKEEPING_H
#define TICKBOARD_SERVER_SAFEKEEPING_H

#include <cstdint>

#include "server/items.h"

// The values as loaded count as saved; autosave_seconds (0: off) is the
// longest a changed value waits for its save, frame_ms the loop's frame (the
// save comes in the last frame that still ends within the interval).
void safekeeping_start(uint32_t autosave_seconds, uint32_t frame_ms);
// Writes every timer and counter into the game document and saves it, as
// "flush" does; true when the file was written.
bool save_all_values(void);
// Every value in the item tables has just reached the file.
void note_values_saved(void);
// Called after each pass of the loop: saves every value once the oldest
// unsaved change is about to be `autosave_seconds` old. A running timer
// counts as a change.
void autosave_tick(uint64_t now_ms);
// Milliseconds from now_ms until autosave_tick will save; UINT64_MAX when no
// save is due (autosave off, or every value saved).
uint64_t autosave_wait_ms(uint64_t now_ms);
// A quit event, a window's close request or the loss of the display
// arrived.
void note_quit_request(void);
// The save that "shutdown" made, and whether it reached the file.
void note_shutdown_save(bool ok);
// After the loop: with autosave on, a quit request saves every value once
// more. When the save a quit makes fails, the whole document is written into
// a rescue file in the per-user data folder ("rescued/NAME-YYYYMMDD-HHMMSS.ini")
// and named in an error line, or, when that fails too, every value is
// printed on standard error. False in both cases (the exit status is then
// 1); true when nothing was lost. Only the first call acts; later ones
// answer the same.
bool save_on_quit(void);
// True when autosave is on, so that a quit request saves.
bool autosave_on(void);
// Forgets the values and requests (shutdown, tests).
void release_safekeeping(void);

#endif
