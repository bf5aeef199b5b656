// Executing parsed commands and writing values back to the game file.
#ifndef TICKBOARD_SERVER_COMMANDS_H
#define TICKBOARD_SERVER_COMMANDS_H

#include <cstddef>
#include <cstdint>

#include "server/items.h"
#include "server/protocol.h"

// The frame loop runs while this is set; "shutdown" clears it.
extern bool do_loops;

void process_command(uCommandDetail *detail);

// Timers and countdowns. A timer's `ticks` is its elapsed time; a countdown
// (`countdown` > 0) shows what is left of its duration instead.

// Brings a running timer's elapsed time up to `now` (SDL_GetTicks64
// milliseconds). A countdown whose time runs out stops with its elapsed time
// at exactly its duration and is written and saved as timer_stop does. True
// when the timer stopped here. A stopped timer is left as it is.
bool advance_timer(uItem *item, uint64_t now);
// Milliseconds left of a countdown as of its last advance, never below 0;
// 0 for an ordinary timer.
uint64_t timer_left_ms(const uTimerData *timer);
// The time the timer shows, in milliseconds, as of its last advance: the
// elapsed time, or for a countdown the time left rounded up to the second.
uint64_t timer_shown_ms(const uTimerData *timer);
// Milliseconds from its last advance until the shown text of a running timer
// changes (for a countdown this includes running out); UINT64_MAX for a
// stopped timer, whose text never changes by itself.
uint64_t ms_until_timer_changes(const uTimerData *timer);

// The text answering a well-formed get (an eCMD_GET record; `requested` is
// the name as the datagram spelt it), ending with a line feed. A timer is
// first brought up to `now` with advance_timer, so a countdown that has run
// out is answered stopped. Returns the length snprintf reports: the answer
// fits in buf only when that is below size.
int format_get_answer(char *buf, size_t size, const uCommandDetail *detail, const char *requested, uint64_t now);

#endif
