// The sender allow-list.
#include "server/allow.h"

#include <SDL_net.h>

#include <cstring>
#include <new>

#include "common/logwrite.h"

namespace {

// Filled by allow_list_set and emptied by allow_list_clear; while empty, every sender is let
// through.
std::vector<uAllowEntry> lstAllow;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Plain decimal without sign or leading zeros, at most `limit`; advances *p.
bool read_decimal(const char **p, const char *end, uint32_t limit, uint32_t *value) {
    const char *s = *p;
    if (s >= end || *s < '0' || *s > '9') return false;
    // "0" alone is read, but "01" is refused as a leading zero.
    if (*s == '0' && s + 1 < end && s[1] >= '0' && s[1] <= '9') return false;
    uint32_t v = 0;
    while (s < end && *s >= '0' && *s <= '9') {
        v = v * 10 + static_cast<uint32_t>(*s - '0');
        // Checked after each digit, so v cannot wrap: with limit 255, "256" fails at its third
        // digit.
        if (v > limit) return false;
        s++;
    }
    *p = s;
    *value = v;
    return true;
}

bool parse_entry(const char *s, const char *end, uAllowEntry *entry) {
    uint32_t ip = 0;
    for (int part = 0; part < 4; part++) {
        uint32_t v;
        if (part > 0) {
            if (s >= end || *s != '.') return false;
            s++;
        }
        if (!read_decimal(&s, end, 255, &v)) return false;
        ip = (ip << 8) | v;
    }
    uint32_t bits = 32;
    if (s < end && *s == '/') {
        s++;
        if (!read_decimal(&s, end, 32, &bits)) return false;
    }
    if (s != end) return false;
    // A shift by 32 bits is undefined in C++, so /0 is handled apart; /24 gives 0xFFFFFF00.
    entry->mask = bits == 0 ? 0 : 0xFFFFFFFFu << (32 - bits);
    entry->net = ip & entry->mask;
    return true;
}

}  // namespace

bool allow_parse(const char *text, std::vector<uAllowEntry> *out, std::string *bad) {
    try {
        std::vector<uAllowEntry> list;
        const char *p = text != nullptr ? text : "";
        while (true) {
            // Entries end at each comma; a trailing comma or ", ," gives an empty entry, which is
            // skipped.
            const char *comma = strchr(p, ',');
            const char *stop = comma != nullptr ? comma : p + strlen(p);
            const char *b = p, *e = stop;
            while (b < e && is_blank(*b)) b++;
            while (e > b && is_blank(e[-1])) e--;
            if (b < e) {
                uAllowEntry entry;
                if (!parse_entry(b, e, &entry)) {
                    if (bad != nullptr) bad->assign(b, e);
                    return false;
                }
                list.push_back(entry);
            }
            if (comma == nullptr) break;
            p = comma + 1;
        }
        // The list is built apart and swapped in only once every entry has parsed, so *out is
        // unchanged on failure.
        out->swap(list);
        return true;
    } catch (const std::bad_alloc &) {
        if (bad != nullptr) bad->clear();
        return false;
    }
}

bool allow_match(const std::vector<uAllowEntry> &list, uint32_t host_order_ip) {
    if (list.empty()) return true;
    for (const uAllowEntry &e : list)
        if ((host_order_ip & e.mask) == e.net) return true;
    return false;
}

bool allow_list_set(const char *text, std::string *bad) { return allow_parse(text, &lstAllow, bad); }

bool allow_list_active(void) { return !lstAllow.empty(); }

bool sender_allowed(uint32_t network_order_ip, uint16_t network_order_port) {
    // SDLNet_Read32 turns the network-order address into host order, the order the entries are
    // stored in.
    uint32_t ip = SDLNet_Read32(&network_order_ip);
    if (allow_match(lstAllow, ip)) return true;
    LOG_DEBUG_MSG("Dropped a datagram from %u.%u.%u.%u:%u: sender not in the allow list\n", ip >> 24, (ip >> 16) & 255,
                  (ip >> 8) & 255, ip & 255, static_cast<unsigned>(SDLNet_Read16(&network_order_port)));
    return false;
}

bool address_allowed(uint32_t host_order_ip) { return allow_match(lstAllow, host_order_ip); }

void allow_list_clear(void) {
    std::vector<uAllowEntry> none;
    // Swapping with an empty vector releases the storage as well as the entries.
    lstAllow.swap(none);
}
