// Fuzz target: arbitrary command lines through ArgsToDList and ProcessArgs
// with the server's own option table and handlers (server/args.cpp).
#include <cstdio>
#include <cstdlib>

#include "common/args.h"
#include "common/dlist.h"
#include "server/args.h"
#include "server/net.h"
#include "tests/fuzz/args_words.h"

namespace {

void reset() {
    release_settings();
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
