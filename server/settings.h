// The server's settings file "server.ini" in the per-user preference folder.
#ifndef TICKBOARD_SERVER_SETTINGS_H
#define TICKBOARD_SERVER_SETTINGS_H

// Resets ctx, sets the default port and reads the settings file, creating
// it when missing.
void LoadDefaults(void);
// Takes the settings file's "allow" unless --allow was given; false after
// printing the entry that is not an IPv4 address or block (the start then
// ends with status 1).
bool apply_settings_allow_list(void);

#endif
