// Executing parsed commands and writing values back to the game file.
#ifndef TICKBOARD_SERVER_COMMANDS_H
#define TICKBOARD_SERVER_COMMANDS_H

#include "server/protocol.h"

// The frame loop runs while this is set; "shutdown" clears it.
extern bool do_loops;

void process_command(uCommandDetail *detail);
// Writes every timer and counter into the game document and saves it, as
// "flush" does.
void save_all_values(void);

#endif
