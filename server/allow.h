// Which senders may send commands: a list of IPv4 addresses and CIDR blocks.
// An empty list lets every sender through, as a server without one does.
#ifndef TICKBOARD_SERVER_ALLOW_H
#define TICKBOARD_SERVER_ALLOW_H

#include <cstdint>
#include <string>
#include <vector>

typedef struct udtAllowEntry {
    uint32_t net;   // host byte order, host bits cleared
    uint32_t mask;  // host byte order; 0 for /0
} uAllowEntry;

// Parses "a.b.c.d" and "a.b.c.d/n" entries separated by commas; blanks
// around entries and empty entries are ignored. On success replaces *out
// and returns true; otherwise copies the first bad entry (trimmed) into *bad
// and leaves *out alone. Parts are plain decimal 0 to 255 without leading
// zeros, n is 0 to 32. Never throws.
bool allow_parse(const char *text, std::vector<uAllowEntry> *out, std::string *bad);
// True when the list is empty or an entry holds the address (host order).
bool allow_match(const std::vector<uAllowEntry> &list, uint32_t host_order_ip);

// The server's list, set once at start.
bool allow_list_set(const char *text, std::string *bad);
bool allow_list_active(void);
// True when a datagram from ip (network byte order, as SDL_net gives it)
// may be read; a refused one is traced with --debug.
bool sender_allowed(uint32_t network_order_ip, uint16_t network_order_port);
// True when the server's list lets ip (host order) through; nothing is
// traced. Safe from any thread once the list is set.
bool address_allowed(uint32_t host_order_ip);
void allow_list_clear(void);

#endif
