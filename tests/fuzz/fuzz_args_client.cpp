// Fuzz target: arbitrary command lines through ArgsToDList and ProcessArgs
// with the client's own option table and handlers (client/args.cpp).
#include <cstdio>
#include <cstring>
#include <string>

#include "client/args.h"
#include "common/args.h"
#include "common/dlist.h"
#include "common/x_string.h"
#include "tests/fuzz/args_words.h"

namespace {

void reset() {
    server_name = String_Destroy(server_name);
    server_command = String_Destroy(server_command);
    show_help = false;
    SetServerPort(32500);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWords w(data, size);
    DList *lst = ArgsToDList(w.argc(), w.argv.data());
    if (lst == nullptr) return 0;
    // Every warning is one whole line naming the word.
    for (const std::string &line : UnknownOptionWarnings(lst, switches))
        if (line.size() < 3 || line.front() != '\'' || line.back() != '\n') abort();
    bool ok = ProcessArgs(nullptr, lst, switches);
    FreeDList(lst);
    // "-c" is required, never blank, and its text is kept at most one
    // datagram long.
    if (ok && !show_help && String_get_length(server_command) == 0) abort();
    if (server_command != nullptr && String_get_length(server_command) > 128) abort();
    reset();
    return 0;
}
