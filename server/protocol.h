// Command datagrams: cutting a received payload into word, name and value,
// parsing it into a uCommandDetail, and the reply to "hello".
#ifndef TICKBOARD_SERVER_PROTOCOL_H
#define TICKBOARD_SERVER_PROTOCOL_H

#include <SDL_net.h>

#include <cstddef>
#include <cstdint>

#include "common/command_words.h"

typedef struct udtCommandDetail {
    int32_t op;    // -1: no word matched; eCMD_NO_OP: bad arguments
    int64_t idx;   // index in `counters` or `timers`, or -1
    int64_t val1;  // -1 when not read; for get the kind found (eItemType) or -1
    int64_t val2;
} uCommandDetail;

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
// Strict readers for the newer words: the whole text must be the number.
// MILLISECONDS: one or more digits, at most INT64_MAX. DELTA: an optional
// "+" or "-", then one or more digits, within the int64_t range. False (and
// *val untouched) for anything else, an overflow included.
bool read_milliseconds(const char *s, int64_t *val);
bool read_delta(const char *s, int64_t *val);
// The version reply to hello, "TICKBOARD:<major>.<minor>\n" (with its NUL,
// 15 bytes); snprintf's result.
int format_hello_reply(char *buf, size_t size);
// Sends text with its NUL back to the sender of the packet, reusing the
// packet. False, sending nothing, when the text does not fit in it.
bool send_reply(UDPsocket sock, UDPpacket *packet, const char *text);

#endif
