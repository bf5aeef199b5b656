// The server's options in one record. It is filled in one order (built-in
// defaults, then the settings file, then the command line), checked once by
// check_options, and then handed to the modules that need it.
#ifndef TICKBOARD_SERVER_OPTIONS_H
#define TICKBOARD_SERVER_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/wire.h"
#include "server/allow.h"

constexpr uint32_t AUTOSAVE_MAX_SECONDS = 3600;

struct ServerOptions {
    std::string game_file;                 // -g; required
    bool game_file_given = false;          // -g was read
    std::optional<std::string> font_dir;   // unset: the game file's folder
    std::optional<std::string> image_dir;  // unset: the game file's folder
    uint16_t port = DEFAULT_PORT;
    bool live = false;
    uint32_t autosave_seconds = 0;  // 0: off
    std::vector<uAllowEntry> allow;  // empty: every sender may send
    uint16_t http_port = 0;          // web server for browser overlays; 0: off
    std::string http_bind;           // its IPv4 address; empty: 127.0.0.1
    bool show_help = false;

    // Where the values came from, for check_options and its messages.
    bool allow_from_command_line = false;  // --allow wins over the settings file
    std::string settings_allow;            // the settings file's "allow", unchecked
    std::string settings_path;             // the settings file read, or empty
    std::string settings_error;            // why the settings file stops the start, or empty
};

// Checks the record once the command line is read: refuses a settings file
// whose "allow" would be ignored, takes the settings file's "allow" unless
// --allow was given, and gives unset folders the game file's folder. False
// after printing what is wrong (the start then ends with status 1).
bool check_options(ServerOptions *opts);

#endif
