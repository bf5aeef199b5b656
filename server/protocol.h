// Command datagrams: cutting a received payload into word, name and value,
// parsing it into a uCommandDetail, and the reply to "hello".
#ifndef TICKBOARD_SERVER_PROTOCOL_H
#define TICKBOARD_SERVER_PROTOCOL_H

#include "server/main.h"

constexpr int RECEIVE_BUFFER_SIZE = 256;

// Copies len bytes of data into datax (zero-filled first, cut at NUL, CR,
// LF) and cuts it at the first two "|". namedItem and valStart are null
// when absent.
void receive_datagram(const uint8_t *data, int len, char datax[RECEIVE_BUFFER_SIZE], char **cmdHead, char **namedItem,
                      char **valStart);
void parse_command(uCommandDetail *detail, char *cmdHead, char *namedItem, char *valStart);
// Reads a run of ASCII digits (wrapping modulo 2^64); returns the first
// character after it.
char *read_number(char *s, int64_t *val);
// Writes the 15-byte version reply into the packet that carried the hello
// and sends it back to its sender.
void send_hello_reply(UDPsocket sock, UDPpacket *packet);

#endif
