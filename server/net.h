// The server's UDP port.
#ifndef TICKBOARD_SERVER_NET_H
#define TICKBOARD_SERVER_NET_H

#include "server/main.h"

void SetServerPort(uint16_t port);
uint16_t GetServerPort(void);
uNetLocal *GetNetLocal(void);  // new record, caller owns
bool bind_server_port(void);
void close_server_port(void);

#endif
