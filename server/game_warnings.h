// Mistakes in the game file, named while the loader reads it. The show
// still loads as it always has: each reader below returns exactly what the
// loader's own reading gives for the key, and a value that is not of the
// key's form (or lies outside the range the reading holds it to) adds one
// information line naming the game file, section, key, value and the value
// used instead:
//   "Warning: show.ini: [counter_0] colour = red is not a colour 0xRRGGBB;
//    using 0x000000 instead"
// An absent key or an empty value is no mistake: the default is used
// silently. A value that a "#" cut off, though, since "#" begins a comment
// ("colour = #FF0000"), is named with the text from that "#". The file is
// named as `game_file` (server/args.h) gives it.
#ifndef TICKBOARD_SERVER_GAME_WARNINGS_H
#define TICKBOARD_SERVER_GAME_WARNINGS_H

#include <cstdint>

#include "common/ini.h"

// A count, size or offset read with INI_get_unumber: decimal digits, or "0x"
// and hexadecimal digits, from minimum to maximum.
uint32_t checked_number(INIFILE *ini, const char *group, const char *key, uint32_t minimum, uint32_t maximum,
                        uint32_t def);
// A colour read with INI_get_unumber, 0 to 0xFFFFFF.
uint32_t checked_colour(INIFILE *ini, const char *group, const char *key, uint32_t def);
// A switch read with INI_get_bool; "yes", "no", "true" and "false" in any
// letter case are its words.
bool checked_bool(INIFILE *ini, const char *group, const char *key, bool def);
// Milliseconds read by `reader` from the value (null when absent): decimal
// digits, or "0x" and hexadecimal digits, at most maximum.
uint64_t checked_milliseconds(INIFILE *ini, const char *group, const char *key, uint64_t (*reader)(const char *),
                              uint64_t maximum);
// A signed 64-bit number read by `reader` from the value (null when absent):
// an optional "-" and decimal digits, or "0x" and up to 16 hexadecimal digits
// (the two's-complement pattern).
int64_t checked_whole_number(INIFILE *ini, const char *group, const char *key, int64_t (*reader)(const char *));

// A timer or counter name holding "|", which ends the name in a command, so
// no command can reach the item: one warning.
void warn_unreachable_name(const char *group, const char *name);

// Sections of one kind that do not match the count saying how many there
// are: one line for counted sections that are missing
//   "Warning: show.ini: timer_count = 2 but there is no [timer_1]"
// and one for sections at or past the count, which are not shown
//   "Warning: show.ini: counter_count = 1, so [counter_1] is not shown".
// `holder` is the section holding the count key, null for the header (whose
// keys are named alone); `prefix` starts the item sections' names ("" or
// "gamebar_0_"), followed by `kind`, "_" and the number.
void warn_count_mismatch(INIFILE *ini, const char *holder, const char *key, uint32_t count, const char *prefix,
                         const char *kind);

#endif
