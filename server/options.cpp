// Checking the options record.
#include "server/options.h"

#include <cstdio>
#include <cstdlib>

#include "server/paths.h"

namespace {

// folder_of returns null only when memory runs out, and that case falls back to "./" too. The heap
// string is copied into the result before being freed.
std::string game_file_folder(const std::string &game_file) {
    char *folder = folder_of(game_file.c_str());
    std::string s = folder != nullptr ? folder : "./";
    free(folder);
    return s;
}

}  // namespace

bool check_options(ServerOptions *opts) {
    // A settings-file error is reported before anything else is checked.
    if (!opts->settings_error.empty()) {
        printf("%s\n", opts->settings_error.c_str());
        return false;
    }
    // With --allow the list was filled from the command line, so the settings file's text is left
    // unparsed.
    if (!opts->allow_from_command_line) {
        std::string bad;
        if (!allow_parse(opts->settings_allow.c_str(), &opts->allow, &bad)) {
            printf("allow in %s: \"%s\" is not an IPv4 address or address block\n", opts->settings_path.c_str(),
                   bad.c_str());
            return false;
        }
    }
    // Only unset folders get the default: an explicitly given empty string stays empty.
    if (!opts->font_dir) opts->font_dir = game_file_folder(opts->game_file);
    if (!opts->image_dir) opts->image_dir = game_file_folder(opts->game_file);
    return true;
}
