// The server's option table and its handlers.
#include "server/args.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/net.h"

char *font_dir = nullptr;
char *image_dir = nullptr;
char *game_file = nullptr;
bool show_help = false;

uSwitch switches[] = {
    {"-f", true, false, "PATH", "Font directory", arg_SetFontDir},
    {"-i", true, false, "PATH", "Image directory", arg_SetImageDir},
    {"-p", true, false, "NUMBER", "Port to start server on", arg_SetPort},
    {"-g", true, true, "FILENAME", "Game config to load (*REQUIRED*)", arg_SetGameConfig},
    {"--help", false, false, nullptr, "This help", arg_SetHelpBool},
    {"-?", false, false, nullptr, "This help", arg_SetHelpBool},
    {nullptr, false, false, nullptr, nullptr, arg_PostSyntax},
};

// Replaces *slot with a heap copy of the follower's text; the last one wins.
static bool set_string(char **slot, uArgument *follower) {
    if (follower == nullptr || follower->arg == nullptr) return false;
    char *copy = strdup(follower->arg);
    if (copy == nullptr) return false;
    free(*slot);
    *slot = copy;
    return true;
}

bool arg_SetFontDir(void *, uArgument *, uArgument *follower) { return set_string(&font_dir, follower); }

bool arg_SetImageDir(void *, uArgument *, uArgument *follower) { return set_string(&image_dir, follower); }

bool arg_SetGameConfig(void *, uArgument *, uArgument *follower) { return set_string(&game_file, follower); }

// Plain decimal only: the text must read back exactly as typed, and a port
// above 65535 is refused rather than cut to its low 16 bits.
bool arg_SetPort(void *, uArgument *, uArgument *follower) {
    if (follower == nullptr || follower->arg == nullptr) return false;
    const char *text = follower->arg;
    int base = (text[0] != 0 && text[1] == 'x') ? 16 : 10;
    unsigned long value = strtoul(text, nullptr, base);
    char buff[32];
    snprintf(buff, sizeof(buff), "%lu", value);
    if (strcmp(buff, text) != 0) return false;
    if (value > 65535) return false;
    SetServerPort(static_cast<uint16_t>(value));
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

void release_settings(void) {
    free(font_dir);
    free(image_dir);
    free(game_file);
    font_dir = image_dir = game_file = nullptr;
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
