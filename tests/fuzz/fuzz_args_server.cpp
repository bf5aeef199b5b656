// Fuzz target: arbitrary command lines through ArgsToDList and ProcessArgs
// with the server's own option table and handlers (server/args.cpp).
#include <cstdio>
#include <cstdlib>

#include "common/args.h"
#include "common/dlist.h"
#include "server/args.h"
#include "server/options.h"
#include "tests/fuzz/args_words.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The parser's complaints go to standard output; keep the run readable.
    if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWords w(data, size);
    DList *lst = ArgsToDList(w.argc(), w.argv.data());
    if (lst == nullptr) return 0;
    // Every input starts from a fresh record, as every start does.
    ServerOptions opts;
    bool ok = ProcessArgs(&opts, lst, switches);
    FreeDList(lst);
    // "-g" is required: an accepted command line without help names a file.
    if (ok && !opts.show_help && !opts.game_file_given) abort();
    return 0;
}
