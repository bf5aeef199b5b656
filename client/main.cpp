// tickboard_client: sends one command to a running tickboard_server.
//
// One run is one straight sequence: read the options, resolve the server,
// send "hello" and check that the reply comes from a server of a compatible
// version, send the command datagram, exit. The server answers no command
// but "get", so for the other words success means "sent", not "carried
// out". For "get" the client waits for the answer and prints it.
//
// Exit status: 0 when the command was sent (for "get": answered), and after
// the help (asked for, or shown for a refused command line); 1 when the
// program could not do its job (libraries, lookup, socket, version, a failed
// send, no answer to a get).
#include <SDL.h>
#include <SDL_net.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/args.h"
#include "common/logwrite.h"
#include "common/platform.h"
#include "common/utils.h"
#include "common/version.h"
#include "common/wire.h"

// How long the hello reply and the answer to a get are awaited.
constexpr Uint64 REPLY_TIMEOUT_MS = 5000;
constexpr int LOG_MASK = LOG_INFO | LOG_ERROR | LOG_STDERR;

bool send_command(UDPpacket *packet, UDPpacket *recv, bool receive, IPaddress ip, UDPsocket sd, char *command);
void check_version(UDPpacket *packet, UDPpacket *recvp, IPaddress ip, UDPsocket sd);

// Resources held for the whole run; released by client_exit on every way
// out so that nothing is left to the leak checker.
static UDPsocket sockServer = nullptr;
static UDPpacket *pktReturn = nullptr;
static UDPpacket *pktSend = nullptr;

[[noreturn]] static void client_exit(int status) {
    if (pktSend != nullptr) SDLNet_FreePacket(pktSend);
    if (pktReturn != nullptr) SDLNet_FreePacket(pktReturn);
    if (sockServer != nullptr) SDLNet_UDP_Close(sockServer);
    pktSend = pktReturn = nullptr;
    sockServer = nullptr;
    server_name = String_Destroy(server_name);
    server_command = String_Destroy(server_command);
    exit(status);
}

// Waits for one datagram into recv until timeout_ms have passed. The socket
// set lets the process sleep until something arrives instead of polling.
static bool wait_for_datagram(UDPsocket sd, UDPpacket *recv, Uint64 timeout_ms) {
    const Uint64 deadline = SDL_GetTicks64() + timeout_ms;
    SDLNet_SocketSet set = SDLNet_AllocSocketSet(1);
    if (set != nullptr) SDLNet_UDP_AddSocket(set, sd);
    bool got = false;
    for (;;) {
        int r = SDLNet_UDP_Recv(sd, recv);
        if (r != 0) {
            got = r > 0;
            break;
        }
        Uint64 now = SDL_GetTicks64();
        if (now >= deadline) break;
        Uint32 left = static_cast<Uint32>(deadline - now);
        // Without a set, or when the wait itself fails, nap briefly so the
        // loop never spins.
        if (set == nullptr || SDLNet_CheckSockets(set, left) < 0) SDL_Delay(left < 10 ? left : 10);
    }
    if (set != nullptr) SDLNet_FreeSocketSet(set);
    return got;
}

// Sends command (with its NUL, cut to the packet's size) to ip; when receive
// is set, waits up to 5 s for one datagram into recv. True when the datagram
// went out and, if one was awaited, a reply arrived.
bool send_command(UDPpacket *packet, UDPpacket *recv, bool receive, IPaddress ip, UDPsocket sd, char *command) {
    size_t len = strlen(command) + 1;
    if (len > static_cast<size_t>(packet->maxlen)) len = static_cast<size_t>(packet->maxlen);
    memcpy(packet->data, command, len);
    packet->len = static_cast<int>(len);
    packet->address = ip;
    if (SDLNet_UDP_Send(sd, -1, packet) != 1) {
        LOG_INFO_MSG("we failed to send packet!\n%s\n", SDLNet_GetError());
        return false;
    }
    if (!receive || recv == nullptr) return true;
    return wait_for_datagram(sd, recv, REPLY_TIMEOUT_MS);
}

// The hello exchange: a 128-byte "hello", then a reply that must read
// TICKBOARD:<major>.<minor> with our major and at least our minor.
void check_version(UDPpacket *packet, UDPpacket *recvp, IPaddress ip, UDPsocket sd) {
    char qq[DATAGRAM_SIZE];
    memset(qq, 'x', sizeof qq);
    memcpy(qq, "hello\n", 6);
    qq[DATAGRAM_SIZE - 1] = '\0';

    // The reply is copied out and terminated here: a peer may send a full
    // packet without a NUL.
    char reply[DATAGRAM_SIZE + 1] = {0};
    if (send_command(packet, recvp, true, ip, sd, qq)) {
        int n = recvp->len < DATAGRAM_SIZE ? recvp->len : DATAGRAM_SIZE;
        if (n > 0) memcpy(reply, recvp->data, static_cast<size_t>(n));
    }

    const char *prefix = "TICKBOARD:";
    const size_t prefix_len = strlen(prefix);
    if (strncmp(reply, prefix, prefix_len) != 0) {
        LOG_ERROR_MSG("Not Tickboard server on other end\n");
        client_exit(1);
    }
    const char *numbers = reply + prefix_len;
    if (strtol(numbers, nullptr, 10) != static_cast<long>(TICKBOARD_VERSION_MAJOR)) {
        LOG_ERROR_MSG("Server Major version mismatch\n");
        client_exit(1);
    }
    const char *dot = strchr(numbers, '.');
    if (dot == nullptr) {
        LOG_ERROR_MSG("Server version mismatch\n");
        client_exit(1);
    }
    if (strtol(dot + 1, nullptr, 10) < static_cast<long>(TICKBOARD_VERSION_MINOR)) {
        LOG_ERROR_MSG("Server minor version too low\n");
        client_exit(1);
    }
}

// True when the command's word is "get", the one word the server answers.
static bool is_get_command(const char *command) {
    return strncmp(command, "get", 3) == 0 && strchr("|\r\n", command[3]) != nullptr;
}

// Prints the answer's text without its NUL (a peer may leave the NUL out).
static void print_answer(const UDPpacket *recv) {
    int n = recv->len < recv->maxlen ? recv->len : recv->maxlen;
    const void *nul = n > 0 ? memchr(recv->data, 0, static_cast<size_t>(n)) : nullptr;
    if (nul != nullptr) n = static_cast<int>(static_cast<const Uint8 *>(nul) - recv->data);
    if (n > 0) fwrite(recv->data, 1, static_cast<size_t>(n), stdout);
    fflush(stdout);
}

int main(int argc, char **argv) {
    plat_console_setup();
    bool debug = take_debug_switch(argc, argv);
    LogWrite_Startup(0, debug ? LOG_MASK | LOG_DEBUG : LOG_MASK, 0);
    LOG_INFO_MSG("tickboard client v%u.%02u - SilentMarten\n", TICKBOARD_VERSION_MAJOR, TICKBOARD_VERSION_MINOR);

    SetServer("localhost");

    if (do_args(argc, argv) < 0) client_exit(0);

    // Only the networking library is started: the millisecond clock the
    // reply wait reads starts itself, and no SDL subsystem is used.
    if (SDLNet_Init() != 0) {
        LOG_ERROR_MSG("Error initialising SDL\n%s\n", SDLNet_GetError());
        client_exit(1);
    }
    atexit(SDLNet_Quit);

    IPaddress ip;
    const char *host = String_get_data(server_name);
    if (host == nullptr || SDLNet_ResolveHost(&ip, host, GetServerPort()) != 0) {
        LOG_ERROR_MSG("Cound not lookup server %s on port %u\n%s\n", host ? host : "",
                      static_cast<unsigned>(GetServerPort()), SDLNet_GetError());
        // The lookup only knows IPv4, so an IPv6 address always ends here.
        if (looks_like_ipv6_address(host))
            LOG_INFO_MSG("IPv6 addresses such as %s are not supported, so use an IPv4 address or a host name\n", host);
        client_exit(1);
    }
    const uint8_t *octet = reinterpret_cast<const uint8_t *>(&ip.host);
    LOG_INFO_MSG("Sending UDP on %u.%u.%u.%u:%u\n", octet[0], octet[1], octet[2], octet[3],
                 static_cast<unsigned>(GetServerPort()));

    sockServer = SDLNet_UDP_Open(0);
    if (sockServer == nullptr) {
        LOG_ERROR_MSG("Could not open UDP port for transfer\n%s\n", SDLNet_GetError());
        client_exit(1);
    }
    pktReturn = SDLNet_AllocPacket(DATAGRAM_SIZE);
    if (pktReturn == nullptr) {
        LOG_ERROR_MSG("Could not allocate return packet\n%s\n", SDLNet_GetError());
        client_exit(1);
    }
    if (SDLNet_UDP_GetPeerAddress(sockServer, -1) == nullptr) {
        LOG_ERROR_MSG("Could not get return receiving port\n%s\n", SDLNet_GetError());
        client_exit(1);
    }
    if (SDLNet_UDP_Bind(sockServer, -1, &ip) < 0) {
        LOG_ERROR_MSG("Could not bind\n%s\n", SDLNet_GetError());
        client_exit(1);
    }
    pktSend = SDLNet_AllocPacket(DATAGRAM_SIZE);
    if (pktSend == nullptr) {
        LOG_ERROR_MSG("Could not allocate send packet\n%s\n", SDLNet_GetError());
        client_exit(1);
    }

    check_version(pktSend, pktReturn, ip, sockServer);
    char *command = String_get_data(server_command);
    char empty[1] = {'\0'};
    if (command == nullptr) command = empty;
    if (!send_command(pktSend, pktReturn, false, ip, sockServer, command)) client_exit(1);
    if (is_get_command(command)) {
        if (!wait_for_datagram(sockServer, pktReturn, REPLY_TIMEOUT_MS)) {
            LOG_ERROR_MSG("No answer to \"%s\" from %s port %u within %u s\n", command, host,
                          static_cast<unsigned>(GetServerPort()), static_cast<unsigned>(REPLY_TIMEOUT_MS / 1000));
            client_exit(1);
        }
        print_answer(pktReturn);
    }
    client_exit(0);
}
