// The client's command line: option table, handlers and the settings they
// fill in (server host, port and the command text).
#include "client/args.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/command_words.h"
#include "common/logwrite.h"
#include "common/utils.h"
#include "common/wire.h"

// Longest command text accepted: one datagram.
constexpr size_t MAX_COMMAND_LENGTH = DATAGRAM_SIZE;

uint16_t server_port = DEFAULT_PORT;
pString server_name = nullptr;     // owned here; replaced by SetServer
pString server_command = nullptr;  // owned here; replaced by SetCommandString
bool show_help = false;

uSwitch switches[] = {
    {"-p", true, false, "NUMBER", "Port to start talk to server on (default: 32500)", arg_SetPort},
    {"-s", true, false, "STRING", "Server to send comands to (default: localhost)", arg_SetServer},
    {"-c", true, true, "COMMAND", "Command string, see below", arg_SetCommand},
    {"--help", false, false, nullptr, "This help", arg_SetHelpBool},
    {"-?", false, false, nullptr, "This help", arg_SetHelpBool},
    {nullptr, false, false, nullptr, nullptr, arg_PostSyntax},
};

// Destroys *target and stores a trimmed copy of s in its place.
static void replace_trimmed(pString *target, const char *s) {
    *target = String_Destroy(*target);
    pString raw = String_from_cstring(s);
    if (raw == nullptr) return;
    *target = String_trim(raw);
    String_Destroy(raw);
}

void SetServer(const char *s) { replace_trimmed(&server_name, s); }

void SetCommandString(const char *s) { replace_trimmed(&server_command, s); }

uint16_t GetCommandStringLength(void) { return static_cast<uint16_t>(String_get_length(server_command)); }

void SetServerPort(uint16_t port) { server_port = port; }

uint16_t GetServerPort(void) { return server_port; }

bool arg_SetPort(void *, uArgument *, uArgument *follower) {
    uint16_t port = 0;
    if (follower == nullptr || !parse_port_number(follower->arg, &port)) return false;
    SetServerPort(port);
    return true;
}

bool arg_SetServer(void *, uArgument *, uArgument *follower) {
    if (follower == nullptr || follower->arg == nullptr) return false;
    SetServer(follower->arg);
    return true;
}

// The length limit counts the text as typed, before trimming. A text of
// blanks only is refused like an empty one: it would go out as a bare NUL,
// which no server takes for a command.
bool arg_SetCommand(void *, uArgument *, uArgument *follower) {
    if (follower == nullptr || follower->arg == nullptr) return false;
    if (strlen(follower->arg) > MAX_COMMAND_LENGTH) {
        LOG_ERROR_MSG("Command is too long. Max of %u characters\n", static_cast<unsigned>(MAX_COMMAND_LENGTH));
        return false;
    }
    SetCommandString(follower->arg);
    return GetCommandStringLength() > 0;
}

bool arg_SetHelpBool(void *, uArgument *, uArgument *) {
    show_help = true;
    return true;
}

// Printed after the option list: the command words the server accepts.
bool arg_PostSyntax(void *, uArgument *, uArgument *) {
    fputs("tickboard_client is a client/server app for doing timers and counters\nfor OBS.\n\n", stdout);
    print_command_help(stdout);
    return true;
}

int do_args(int argc, char **argv) {
    DList *args = ArgsToDList(argc, argv);
    WarnUnknownOptions(args, switches);
    bool ok = args != nullptr && ProcessArgs(nullptr, args, switches);
    FreeDList(args);
    if (ok && !show_help) return 0;
    if (!show_help && GetCommandStringLength() == 0) fputs("Missing command to send (or its empty)\n", stdout);
    SyntaxArgs(nullptr, argc > 0 ? argv[0] : "tickboard_client", switches);
    return -1;
}
