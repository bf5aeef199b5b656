// The server's command line.
#ifndef TICKBOARD_SERVER_ARGS_H
#define TICKBOARD_SERVER_ARGS_H

#include "common/args.h"

extern char *font_dir;   // heap; null until set
extern char *image_dir;  // heap; null until set
extern char *game_file;  // heap; required
extern bool show_help;

// The program's option table, ended by a row without `opt`.
extern uSwitch switches[];

bool arg_SetFontDir(void *dataObj, uArgument *sw, uArgument *follower);
bool arg_SetImageDir(void *dataObj, uArgument *sw, uArgument *follower);
bool arg_SetGameConfig(void *dataObj, uArgument *sw, uArgument *follower);
bool arg_SetPort(void *dataObj, uArgument *sw, uArgument *follower);
bool arg_SetHelpBool(void *dataObj, uArgument *sw, uArgument *follower);
bool arg_PostSyntax(void *dataObj, uArgument *sw, uArgument *follower);

// 0 to go on; -1 after the help was shown or the command line refused.
int do_args(int argc, char **argv);

// Frees font_dir, image_dir and game_file and sets them back to null.
void release_settings(void);

#endif
