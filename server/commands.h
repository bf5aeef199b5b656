// Executing parsed commands and writing values back to the game file.
#ifndef TICKBOARD_SERVER_COMMANDS_H
#define TICKBOARD_SERVER_COMMANDS_H

#include "server/main.h"

void process_command(uCommandDetail *detail);

#endif
