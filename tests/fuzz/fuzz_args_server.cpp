// Fuzz target: arbitrary command lines through ArgsToDList and ProcessArgs
// with the server's option table (its handlers from server/args.cpp).
#include <cstdio>
#include <cstdlib>

#include "common/args.h"
#include "common/dlist.h"
#include "server/args.h"
#include "server/net.h"
#include "tests/fuzz/args_words.h"

namespace {

// The same rows as the server's own table.
uSwitch switches[] = {
    {"-f", true, false, "PATH", "Font directory", arg_SetFontDir},
    {"-i", true, false, "PATH", "Image directory", arg_SetImageDir},
    {"-p", true, false, "NUMBER", "Port to start server on", arg_SetPort},
    {"-g", true, true, "FILENAME", "Game config to load (*REQUIRED*)", arg_SetGameConfig},
    {"--help", false, false, nullptr, "This help", arg_SetHelpBool},
    {"-?", false, false, nullptr, "This help", arg_SetHelpBool},
    {nullptr, false, false, nullptr, nullptr, arg_PostSyntax},
};

void reset() {
    free(font_dir);
    free(image_dir);
    free(game_file);
    font_dir = image_dir = game_file = nullptr;
    show_help = false;
    SetServerPort(32500);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The parser's complaints go to standard output; keep the run readable.
    if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWords w(data, size);
    DList *lst = ArgsToDList(w.argc(), w.argv.data());
    if (lst == nullptr) return 0;
    bool ok = ProcessArgs(nullptr, lst, switches);
    FreeDList(lst);
    // "-g" is required: an accepted command line without help names a file.
    if (ok && !show_help && game_file == nullptr) abort();
    reset();
    return 0;
}
