// The server's option table and its handlers.
#include "server/args.h"

#include <cstdio>

#include "common/utils.h"

// Only -g carries true in the third column, the one its help text calls required; the closing row
// has no option text and holds arg_PostSyntax.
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

namespace {

// Every handler in the table receives the ServerOptions record as dataObj, so this cast is how
// each reaches it.
ServerOptions *record(void *dataObj) { return static_cast<ServerOptions *>(dataObj); }

// A switch given last on the line has no follower; the handlers then get null and refuse the
// switch.
const char *text_of(const uArgument *follower) { return follower != nullptr ? follower->arg : nullptr; }

}  // namespace

// For the folders and the game file the last one given wins.
bool arg_SetFontDir(void *dataObj, uArgument *, uArgument *follower) {
    if (text_of(follower) == nullptr) return false;
    record(dataObj)->font_dir = follower->arg;
    return true;
}

bool arg_SetImageDir(void *dataObj, uArgument *, uArgument *follower) {
    if (text_of(follower) == nullptr) return false;
    record(dataObj)->image_dir = follower->arg;
    return true;
}

bool arg_SetGameConfig(void *dataObj, uArgument *, uArgument *follower) {
    if (text_of(follower) == nullptr) return false;
    record(dataObj)->game_file = follower->arg;
    // parse_command_line checks this flag to tell a missing game file from other refusals.
    record(dataObj)->game_file_given = true;
    return true;
}

bool arg_SetPort(void *dataObj, uArgument *, uArgument *follower) {
    // Plain decimal 0 to 65535, as in "32500"; a leading zero, as in "0800", is refused.
    return parse_port_number(text_of(follower), &record(dataObj)->port);
}

bool arg_SetAutosave(void *dataObj, uArgument *, uArgument *follower) {
    // 0 turns autosave off; the highest value taken is AUTOSAVE_MAX_SECONDS.
    return parse_plain_decimal(text_of(follower), AUTOSAVE_MAX_SECONDS, &record(dataObj)->autosave_seconds);
}

bool arg_SetAllow(void *dataObj, uArgument *, uArgument *follower) {
    if (text_of(follower) == nullptr) return false;
    std::string bad;
    // On a bad entry allow_parse leaves the list alone, so an earlier --allow keeps its entries.
    if (!allow_parse(follower->arg, &record(dataObj)->allow, &bad)) {
        printf("--allow: \"%s\" is not an IPv4 address or address block\n", bad.c_str());
        return false;
    }
    record(dataObj)->allow_from_command_line = true;
    return true;
}

bool arg_SetHttp(void *dataObj, uArgument *, uArgument *follower) {
    return parse_port_number(text_of(follower), &record(dataObj)->http_port);
}

bool arg_SetLive(void *dataObj, uArgument *, uArgument *) {
    record(dataObj)->live = true;
    return true;
}

bool arg_SetHelpBool(void *dataObj, uArgument *, uArgument *) {
    record(dataObj)->show_help = true;
    return true;
}

bool arg_PostSyntax(void *, uArgument *, uArgument *) {
    printf("tickboard_server is a client/server app for doing timers and counters\nfor OBS.\n\n");
    return true;
}

int parse_command_line(int argc, char **argv, ServerOptions *opts) {
    DList *lst = ArgsToDList(argc, argv);
    // Unknown options are reported before the table is processed.
    WarnUnknownOptions(lst, switches);
    bool ok = ProcessArgs(opts, lst, switches);
    // The argument list is freed whether or not processing succeeded.
    FreeDList(lst);
    // A help request ends with -1 even when every option was read.
    if (ok && !opts->show_help) return 0;
    // The message is printed only when neither help was asked nor -g given; running with no
    // arguments prints it before the syntax.
    if (!ok && !opts->show_help && !opts->game_file_given) printf("Missing game config file\n");
    // argv[0] names the program in the syntax text; with no arguments at all a fixed name is used.
    SyntaxArgs(opts, argc > 0 ? argv[0] : "tickboard_server", switches);
    return -1;
}
