// The server's command line: the option table and its handlers, which write
// only into the options record passed through the parser.
#ifndef TICKBOARD_SERVER_ARGS_H
#define TICKBOARD_SERVER_ARGS_H

#include <cstdint>

#include "common/args.h"
#include "server/options.h"

// The program's option table, ended by a row without `opt`. Every handler
// takes the ServerOptions record as its dataObj.
extern uSwitch switches[];

bool arg_SetFontDir(void *dataObj, uArgument *sw, uArgument *follower);
bool arg_SetImageDir(void *dataObj, uArgument *sw, uArgument *follower);
bool arg_SetGameConfig(void *dataObj, uArgument *sw, uArgument *follower);
bool arg_SetPort(void *dataObj, uArgument *sw, uArgument *follower);
bool arg_SetLive(void *dataObj, uArgument *sw, uArgument *follower);
// --autosave SECONDS: plain decimal 0 to 3600.
bool arg_SetAutosave(void *dataObj, uArgument *sw, uArgument *follower);
// --allow LIST: refused, naming the entry, when an entry is not an IPv4
// address or block.
bool arg_SetAllow(void *dataObj, uArgument *sw, uArgument *follower);
// --http PORT: plain decimal 0 to 65535.
bool arg_SetHttp(void *dataObj, uArgument *sw, uArgument *follower);
bool arg_SetHelpBool(void *dataObj, uArgument *sw, uArgument *follower);
bool arg_PostSyntax(void *dataObj, uArgument *sw, uArgument *follower);

// Reads the command line into *opts over what the settings file put there.
// 0 to go on; -1 after the help was shown or the command line refused.
int parse_command_line(int argc, char **argv, ServerOptions *opts);

#endif
