// The server's command line.
#ifndef TICKBOARD_SERVER_ARGS_H
#define TICKBOARD_SERVER_ARGS_H

#include <cstdint>

#include "common/args.h"

extern char *font_dir;   // heap; null until set
extern char *image_dir;  // heap; null until set
extern char *game_file;  // heap; required
extern bool show_help;
// Port of the web server for browser overlays (0: off) and the IPv4 address
// it listens on (null: 127.0.0.1); --http wins over the settings file.
extern uint16_t http_port;
extern char *http_bind;  // heap; null until set
// --allow was given (it then wins over the settings file's "allow").
extern bool allow_from_command_line;

// The program's option table, ended by a row without `opt`.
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

// 0 to go on; -1 after the help was shown or the command line refused.
int do_args(int argc, char **argv);

// Replaces *slot (font_dir, image_dir or game_file) with a heap copy of
// value, or null for null; false, leaving *slot alone, when memory runs out.
// Settings file and command line both set the folders through it.
bool replace_setting(char **slot, const char *value);
// A folder not set by the settings file or the command line becomes the
// game file's folder.
void default_folders_to_game_file(void);
// Frees font_dir, image_dir, game_file and http_bind and sets them back to
// null.
void release_settings(void);

#endif
