// Command datagrams: the receive step, the command table and its parser,
// and the reply to "hello". Nothing here allocates.
#include "server/protocol.h"

#include <cstdio>
#include <cstring>

#include "common/version.h"
#include "server/items.h"

namespace {

struct uCommandRow {
    int op;
    const char *cmd;  // null ends the table
    int count;        // argument form: 0 word, 1 name, 2 name|N, 3 name|N|N
    bool idx_is_timer;
};

constexpr uCommandRow commands[] = {
    {eCMD_SHUTDOWN, "shutdown", 0, false},
    {eCMD_HELLO, "hello", 0, false},
    {eCMD_FLUSH, "flush", 0, false},
    {eCMD_STOP_ALL_TIMERS, "stop_all_timers", 0, false},
    {eCMD_START_ALL_TIMERS, "start_all_timers", 0, false},
    {eCMD_TIMER_START, "timer_start", 1, true},
    {eCMD_TIMER_STOP, "timer_stop", 1, true},
    {eCMD_INC_COUNTER, "counter_inc", 1, false},
    {eCMD_DEC_COUNTER, "counter_dec", 1, false},
    {eCMD_CLEAR_COUNTER, "counter_clear", 1, false},
    {eCMD_SET_COUNTER, "counter_set", 2, false},
    {eCMD_SET_RANDOM, "counter_set_random", 3, false},
    {-1, nullptr, 0, false},
};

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
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + static_cast<uint64_t>(*s - '0');
        s++;
    }
    *val = static_cast<int64_t>(v);
    return s;
}

static int64_t lookup(const uCommandRow &row, const char *name) {
    return row.idx_is_timer ? NamedTimerToIndex(name) : NamedCounterToIndex(name);
}

// Checks the arguments against the row's form; true when they fit.
static bool parse_arguments(const uCommandRow &row, uCommandDetail *detail, char *namedItem, char *valStart) {
    switch (row.count) {
    case 0:
        return namedItem == nullptr && valStart == nullptr;
    case 1:
        if (namedItem == nullptr || valStart != nullptr) return false;
        detail->idx = lookup(row, namedItem);
        return detail->idx >= 0;
    case 2: {
        if (namedItem == nullptr || valStart == nullptr) return false;
        detail->idx = lookup(row, namedItem);
        if (detail->idx < 0) return false;
        return *read_number(valStart, &detail->val1) == 0;
    }
    case 3: {
        if (namedItem == nullptr || valStart == nullptr) return false;
        detail->idx = lookup(row, namedItem);
        if (detail->idx < 0) return false;
        char *p = read_number(valStart, &detail->val1);
        if (*p != '|') return false;
        return *read_number(p + 1, &detail->val2) == 0;
    }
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
    for (const uCommandRow *row = commands; row->cmd != nullptr; row++) {
        if (strcmp(cmdHead, row->cmd) != 0) continue;
        detail->op = eCMD_NO_OP;
        if (parse_arguments(*row, detail, namedItem, valStart)) detail->op = row->op;
        return;
    }
}

void send_hello_reply(UDPsocket sock, UDPpacket *packet) {
    char sver[128];
    int n = snprintf(sver, sizeof(sver), "TICKBOARD:%u.%u\n", TICKBOARD_VERSION_MAJOR, TICKBOARD_VERSION_MINOR);
    if (n < 0 || n + 1 > packet->maxlen) return;
    memcpy(packet->data, sver, static_cast<size_t>(n) + 1);
    packet->len = n + 1;
    SDLNet_UDP_Send(sock, -1, packet);
}
