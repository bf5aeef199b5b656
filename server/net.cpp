// The UDP command port: the network context, the local identity shown at
// start, and opening and closing the socket, its set and the receive packet.
#include "server/net.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/logwrite.h"
#include "common/wire.h"

// Static storage starts zeroed, so every pointer here is null before the first bind and
// close_server_port can run at any time.
uContext ctx;
uNetLocal *net = nullptr;

static bool is_usable_host(uint32_t host) {
    // host is in network byte order; compare the bytes as they are laid out.
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&host);
    bool loopback = b[0] == 127 && b[1] == 0 && b[2] == 0 && b[3] == 1;
    return host != 0 && !loopback;
}

uNetLocal *GetNetLocal(void) {
    uNetLocal *local = static_cast<uNetLocal *>(calloc(1, sizeof(uNetLocal)));
    if (local == nullptr) return nullptr;
    IPaddress ips[32];
    memset(ips, 0, sizeof(ips));
    // Slots the call leaves unfilled keep the zeroes from memset and fail is_usable_host. When no
    // slot passes, slot 0 is used as it stands.
    SDLNet_GetLocalAddresses(ips, 32);
    for (int i = 0; i < 32; i++) {
        if (is_usable_host(ips[i].host)) {
            // The chosen address is copied into slot 0, so everything below reads only ips[0].
            ips[0] = ips[i];
            break;
        }
    }
    local->ip = ips[0].host;
    const char *name = SDLNet_ResolveIP(&ips[0]);
    if (name != nullptr) {
        local->name = strdup(name);
    } else {
        // No reverse name: show the dotted address instead.
        const uint8_t *b = reinterpret_cast<const uint8_t *>(&local->ip);
        char buff[20];
        snprintf(buff, sizeof(buff), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
        local->name = strdup(buff);
    }
    // Either strdup may fail. The half-made record is then dropped and the caller gets null.
    if (local->name == nullptr) {
        free(local);
        return nullptr;
    }
    return local;
}

bool bind_server_port(uint16_t port) {
    ctx.port = port;
    // The identity is looked up once and kept across later binds. A failed lookup leaves net null
    // but does not stop the bind.
    if (net == nullptr) net = GetNetLocal();
    ctx.udpsock = SDLNet_UDP_Open(port);
    if (ctx.udpsock == nullptr) {
        LOG_ERROR_MSG("SDLNet_UDP_Open: %s\n", SDLNet_GetError());
        return false;
    }
    ctx.socketset = SDLNet_AllocSocketSet(8);
    if (ctx.socketset == nullptr) {
        LOG_ERROR_MSG("Couldn't create socket set: %s\n", SDLNet_GetError());
        SDLNet_UDP_Close(ctx.udpsock);
        ctx.udpsock = nullptr;
        return false;
    }
    // The result is the number of sockets now in the set, or -1 on failure.
    ctx.numused = SDLNet_UDP_AddSocket(ctx.socketset, ctx.udpsock);
    if (ctx.numused == -1) {
        LOG_ERROR_MSG("SDLNet_AddSocket: %s\n", SDLNet_GetError());
        SDLNet_FreeSocketSet(ctx.socketset);
        SDLNet_UDP_Close(ctx.udpsock);
        ctx.socketset = nullptr;
        ctx.udpsock = nullptr;
        return false;
    }
    ctx.recv_packet = SDLNet_AllocPacket(DATAGRAM_SIZE);
    if (ctx.recv_packet == nullptr) {
        LOG_ERROR_MSG("Could not allocate packet\n");
        // Each failure undoes the earlier steps in reverse order and nulls what it freed, so a
        // later close_server_port frees nothing twice.
        SDLNet_UDP_DelSocket(ctx.socketset, ctx.udpsock);
        SDLNet_FreeSocketSet(ctx.socketset);
        SDLNet_UDP_Close(ctx.udpsock);
        ctx.socketset = nullptr;
        ctx.udpsock = nullptr;
        return false;
    }
    // With port 0 the system picked one: the start-up line names that one.
    IPaddress *own = SDLNet_UDP_GetPeerAddress(ctx.udpsock, -1);
    // The address stores its port in network order, so SDLNet_Read16 converts it. A zero port
    // leaves the requested value in ctx.port.
    if (own != nullptr && own->port != 0) ctx.port = SDLNet_Read16(&own->port);
    return true;
}

// Each member is checked, released and nulled, so a second call does nothing. The socket leaves
// the set before the set is freed.
void close_server_port(void) {
    if (ctx.recv_packet != nullptr) SDLNet_FreePacket(ctx.recv_packet);
    ctx.recv_packet = nullptr;
    if (ctx.socketset != nullptr && ctx.udpsock != nullptr) SDLNet_UDP_DelSocket(ctx.socketset, ctx.udpsock);
    if (ctx.socketset != nullptr) SDLNet_FreeSocketSet(ctx.socketset);
    ctx.socketset = nullptr;
    if (ctx.udpsock != nullptr) SDLNet_UDP_Close(ctx.udpsock);
    ctx.udpsock = nullptr;
    // net's name is freed first, while the record is still valid.
    if (net != nullptr) free(net->name);
    free(net);
    net = nullptr;
}
