// The server's UDP port.
#ifndef TICKBOARD_SERVER_NET_H
#define TICKBOARD_SERVER_NET_H

#include <SDL_net.h>

#include <cstdint>

typedef struct udtContext {
    uint16_t port;  // host byte order: the port bound
    UDPsocket udpsock;
    SDLNet_SocketSet socketset;
    UDPpacket *recv_packet;
    int32_t numused;
} uContext;

typedef struct udtNetLocal {
    char *name;   // heap copy
    uint32_t ip;  // network byte order
} uNetLocal;

// The port, socket, socket set and receive packet; opened by
// bind_server_port, closed by close_server_port.
extern uContext ctx;
// The local name and address shown at start; made by bind_server_port,
// freed by close_server_port.
extern uNetLocal *net;

uNetLocal *GetNetLocal(void);  // new record, caller owns
// Opens the UDP port `port` (0: one the system picks) with its socket set
// and receive packet, and finds the local identity `net`; `ctx.port` then
// holds the port actually bound. False after logging.
bool bind_server_port(uint16_t port);
// Releases what bind_server_port made; harmless when nothing is open.
void close_server_port(void);

#endif
