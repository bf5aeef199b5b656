// Executing parsed commands: the one executor every input ends in.
#ifndef TICKBOARD_SERVER_COMMANDS_H
#define TICKBOARD_SERVER_COMMANDS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/items.h"
#include "server/protocol.h"

// The frame loop runs while this is set; "shutdown" clears it.
extern bool do_loops;

void process_command(uCommandDetail *detail);

// Stops a timer and saves its value, as timer_stop does.
void stop_timer(uItem *item);
// Brings every running timer up to `now`; a countdown that ran out is
// stopped and saved (the loop calls this, never the drawing). Returns how
// many ran out.
uint32_t settle_timers(uint64_t now);

// The one path of every input (datagram, key press, web request) to its
// effect: cuts the text as a received datagram is cut, parses it and carries
// it out. Its answer, for hello and get, goes into *answer (empty for the
// other words; an answer is text to send with its NUL). `now` is the
// SDL_GetTicks64 time the command runs at.
void run_command_text(const uint8_t *data, int len, uint64_t now, std::string *answer);

// The text answering a well-formed get (an eCMD_GET record; `requested` is
// the name as the datagram spelt it), ending with a line feed. A timer is
// answered as of `now` without being changed (timer_as_of), so a countdown
// that has run out is answered stopped. Returns the length snprintf reports:
// the answer fits in buf only when that is below size.
int format_get_answer(char *buf, size_t size, const uCommandDetail *detail, const char *requested, uint64_t now);

#endif
