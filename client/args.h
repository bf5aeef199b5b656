// The client's command line and its settings.
#ifndef TICKBOARD_CLIENT_ARGS_H
#define TICKBOARD_CLIENT_ARGS_H

#include <cstdint>

#include "common/args.h"
#include "common/x_string.h"

extern uint16_t server_port;
extern pString server_name;     // trimmed
extern pString server_command;  // trimmed; null until set
extern bool show_help;

// The program's option table, ended by a row without `opt`.
extern uSwitch switches[];

void SetServer(const char *s);
void SetCommandString(const char *s);
uint16_t GetCommandStringLength(void);
void SetServerPort(uint16_t port);
uint16_t GetServerPort(void);

bool arg_SetPort(void *dataObj, uArgument *sw, uArgument *follower);
bool arg_SetServer(void *dataObj, uArgument *sw, uArgument *follower);
bool arg_SetCommand(void *dataObj, uArgument *sw, uArgument *follower);
bool arg_SetHelpBool(void *dataObj, uArgument *sw, uArgument *follower);
bool arg_PostSyntax(void *dataObj, uArgument *sw, uArgument *follower);

// 0 to go on; -1 after the help was printed. Option words the table does not
// know are named in warnings on standard error and otherwise passed over.
int do_args(int argc, char **argv);

#endif
