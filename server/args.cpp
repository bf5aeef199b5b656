// The server's option table and its handlers.
#include "server/args.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/utils.h"
#include "server/allow.h"
#include "server/paths.h"
#include "server/live.h"
#include "server/net.h"
#include "server/safekeeping.h"

char *font_dir = nullptr;
char *image_dir = nullptr;
char *game_file = nullptr;
bool show_help = false;
bool allow_from_command_line = false;
uint16_t http_port = 0;
char *http_bind = nullptr;

uSwitch switches[] = {
    {"-f", true, false, "PATH", "Font directory", arg_SetFontDir},
    {"-i", true, false, "PATH", "Image directory", arg_SetImageDir},
    {"-p", true, false, "NUMBER", "Port to start server on", arg_SetPort},
    {"-g", true, true, "FILENAME", "Game config to load (*REQUIRED*)", arg_SetGameConfig},
    {"--live", false, false, nullptr, "Live mode: take commands at once, redraw on change", arg_SetLive},
    {"--autosave", true, false, "SECONDS", "Save values at most SECONDS after a change, and on quit (0: off)",
     arg_SetAutosave},
    {"--allow", true, false, "LIST", "Take commands only from these IPv4 addresses and blocks (a.b.c.d/n, ...)",
     arg_SetAllow},
    {"--http", true, false, "PORT", "Serve browser overlays and a control page on this TCP port (0: off)",
     arg_SetHttp},
    {"--help", false, false, nullptr, "This help", arg_SetHelpBool},
    {"-?", false, false, nullptr, "This help", arg_SetHelpBool},
    {nullptr, false, false, nullptr, nullptr, arg_PostSyntax},
};

bool replace_setting(char **slot, const char *value) {
    char *copy = nullptr;
    if (value != nullptr) {
        copy = strdup(value);
        if (copy == nullptr) return false;
    }
    free(*slot);
    *slot = copy;
    return true;
}

// The last one given wins.
static bool set_string(char **slot, uArgument *follower) {
    return follower != nullptr && follower->arg != nullptr && replace_setting(slot, follower->arg);
}

bool arg_SetFontDir(void *, uArgument *, uArgument *follower) { return set_string(&font_dir, follower); }

bool arg_SetImageDir(void *, uArgument *, uArgument *follower) { return set_string(&image_dir, follower); }

bool arg_SetGameConfig(void *, uArgument *, uArgument *follower) { return set_string(&game_file, follower); }

bool arg_SetPort(void *, uArgument *, uArgument *follower) {
    uint16_t port = 0;
    if (follower == nullptr || !parse_port_number(follower->arg, &port)) return false;
    SetServerPort(port);
    return true;
}

bool arg_SetAutosave(void *, uArgument *, uArgument *follower) {
    return follower != nullptr && parse_autosave_seconds(follower->arg, &autosave_seconds);
}

bool arg_SetAllow(void *, uArgument *, uArgument *follower) {
    if (follower == nullptr || follower->arg == nullptr) return false;
    std::string bad;
    if (!allow_list_set(follower->arg, &bad)) {
        printf("--allow: \"%s\" is not an IPv4 address or address block\n", bad.c_str());
        return false;
    }
    allow_from_command_line = true;
    return true;
}

bool arg_SetHttp(void *, uArgument *, uArgument *follower) {
    return follower != nullptr && parse_port_number(follower->arg, &http_port);
}

bool arg_SetLive(void *, uArgument *, uArgument *) {
    live_mode = true;
    return true;
}

bool arg_SetHelpBool(void *, uArgument *, uArgument *) {
    show_help = true;
    return true;
}

bool arg_PostSyntax(void *, uArgument *, uArgument *) {
    printf("tickboard_server is a client/server app for doing timers and counters\nfor OBS.\n\n");
    return true;
}

void default_folders_to_game_file(void) {
    if (font_dir == nullptr) font_dir = folder_of(game_file);
    if (image_dir == nullptr) image_dir = folder_of(game_file);
}

void release_settings(void) {
    free(font_dir);
    free(image_dir);
    free(game_file);
    free(http_bind);
    font_dir = image_dir = game_file = http_bind = nullptr;
    http_port = 0;
    allow_from_command_line = false;
}

int do_args(int argc, char **argv) {
    DList *lst = ArgsToDList(argc, argv);
    bool ok = ProcessArgs(nullptr, lst, switches);
    FreeDList(lst);
    if (ok && !show_help) return 0;
    if (!ok && !show_help && game_file == nullptr) printf("Missing game config file\n");
    SyntaxArgs(nullptr, argc > 0 ? argv[0] : "tickboard_server", switches);
    return -1;
}
