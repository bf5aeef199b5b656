// The server's settings file "server.ini" in the per-user preference folder.
#ifndef TICKBOARD_SERVER_SETTINGS_H
#define TICKBOARD_SERVER_SETTINGS_H

// Resets ctx, sets the default port and reads the settings file, creating
// it when missing.
void LoadDefaults(void);

#endif
