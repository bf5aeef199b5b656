// Command datagrams: the receive step, the parser of the command words,
// and the reply to "hello". Nothing here allocates.
#include "server/protocol.h"

#include <cstdio>
#include <cstring>

#include "common/utils.h"
#include "common/version.h"
#include "server/items.h"

namespace {

// Cuts s at its first c: returns the text after it, or null when absent.
char *cut_at(char *s, char c) {
    char *p = strchr(s, c);
    if (p == nullptr) return nullptr;
    *p = 0;
    return p + 1;
}

}  // namespace

void receive_datagram(const uint8_t *data, int len, char datax[RECEIVE_BUFFER_SIZE], char **cmdHead, char **namedItem,
                      char **valStart) {
    memset(datax, 0, RECEIVE_BUFFER_SIZE);
    // One byte short of the buffer, so the text always ends inside it.
    int n = len < 0 ? 0 : len;
    if (n > RECEIVE_BUFFER_SIZE - 1) n = RECEIVE_BUFFER_SIZE - 1;
    if (data != nullptr && n > 0) strncpy(datax, reinterpret_cast<const char *>(data), static_cast<size_t>(n));
    cut_at(datax, '\r');
    cut_at(datax, '\n');
    *cmdHead = datax;
    *valStart = nullptr;
    *namedItem = cut_at(datax, '|');
    if (*namedItem != nullptr) *valStart = cut_at(*namedItem, '|');
}

char *read_number(char *s, int64_t *val) {
    uint64_t v = 0;
    const char *end = s;
    scan_digits(s, UINT64_MAX, &v, &end);  // the value wraps; a run too long still counts
    *val = static_cast<int64_t>(v);
    return s + (end - s);
}

bool read_milliseconds(const char *s, int64_t *val) {
    uint64_t v = 0;
    if (!parse_digits(s, INT64_MAX, &v)) return false;
    *val = static_cast<int64_t>(v);
    return true;
}

bool read_delta(const char *s, int64_t *val) {
    if (s == nullptr) return false;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') s++;
    // The negative side reaches one further: -9223372036854775808.
    uint64_t max = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
    uint64_t v = 0;
    if (!parse_digits(s, max, &v)) return false;
    *val = static_cast<int64_t>(negative ? 0 - v : v);
    return true;
}

static int64_t lookup(const uCommandWord &row, const char *name) {
    return row.kind == eNAME_TIMER ? NamedTimerToIndex(name) : NamedCounterToIndex(name);
}

// Checks the arguments against the row's form; true when they fit.
static bool parse_arguments(const uCommandWord &row, uCommandDetail *detail, char *namedItem, char *valStart) {
    switch (row.form) {
    case eFORM_WORD:
        return namedItem == nullptr && valStart == nullptr;
    case eFORM_NAME:
        if (namedItem == nullptr || valStart != nullptr) return false;
        detail->idx = lookup(row, namedItem);
        return detail->idx >= 0;
    case eFORM_NUMBER: {
        if (namedItem == nullptr || valStart == nullptr) return false;
        detail->idx = lookup(row, namedItem);
        if (detail->idx < 0) return false;
        return *read_number(valStart, &detail->val1) == 0;
    }
    case eFORM_TWO_NUMBERS: {
        if (namedItem == nullptr || valStart == nullptr) return false;
        detail->idx = lookup(row, namedItem);
        if (detail->idx < 0) return false;
        char *p = read_number(valStart, &detail->val1);
        if (*p != '|') return false;
        return *read_number(p + 1, &detail->val2) == 0;
    }
    case eFORM_DELTA:
    case eFORM_MILLISECONDS: {
        if (namedItem == nullptr || valStart == nullptr) return false;
        detail->idx = lookup(row, namedItem);
        if (detail->idx < 0) return false;
        return row.form == eFORM_DELTA ? read_delta(valStart, &detail->val1)
                                        : read_milliseconds(valStart, &detail->val1);
    }
    case eFORM_ANY_NAME:
        // An unknown name is still answered; an empty one is not a name.
        if (namedItem == nullptr || *namedItem == 0 || valStart != nullptr) return false;
        // Counters first: the loader keeps names unique across kinds, so
        // only a hand-made table can hold both.
        detail->idx = NamedCounterToIndex(namedItem);
        if (detail->idx >= 0) {
            detail->val1 = eType_Counter;
        } else {
            detail->idx = NamedTimerToIndex(namedItem);
            if (detail->idx >= 0) detail->val1 = eType_Timer;
        }
        return true;
    default:
        return false;
    }
}

void parse_command(uCommandDetail *detail, char *cmdHead, char *namedItem, char *valStart) {
    detail->op = -1;
    detail->idx = -1;
    detail->val1 = -1;
    detail->val2 = -1;
    if (cmdHead == nullptr) return;
    const uCommandWord *row = find_command_word(cmdHead);
    if (row == nullptr) return;
    detail->op = eCMD_NO_OP;
    if (parse_arguments(*row, detail, namedItem, valStart)) detail->op = row->op;
}

bool send_reply(UDPsocket sock, UDPpacket *packet, const char *text) {
    size_t n = strlen(text) + 1;
    if (n > static_cast<size_t>(packet->maxlen)) return false;
    memcpy(packet->data, text, n);
    packet->len = static_cast<int>(n);
    // Like the hello reply, a reply that cannot be sent is lost silently.
    SDLNet_UDP_Send(sock, -1, packet);
    return true;
}

int format_hello_reply(char *buf, size_t size) {
    return snprintf(buf, size, "TICKBOARD:%u.%u\n", TICKBOARD_VERSION_MAJOR, TICKBOARD_VERSION_MINOR);
}
