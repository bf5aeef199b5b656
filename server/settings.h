// The server's settings file "server.ini" in the per-user preference folder.
#ifndef TICKBOARD_SERVER_SETTINGS_H
#define TICKBOARD_SERVER_SETTINGS_H

#include "server/options.h"

// Reads the settings file into *opts over the built-in defaults, creating
// the file with its defaults when it is missing. Its "allow" is kept as text
// for check_options: --allow, when given, wins over it.
void load_settings(ServerOptions *opts);

#endif
