// Fuzz target: one datagram through the server's receive step, the parser
// and command execution, over a small hand-built item table. Besides the
// sanitizers it checks what the frame loop relies on: the pieces lie inside
// the receive buffer and end there, and an accepted command names an item
// of the right kind.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "server/commands.h"
#include "server/ini_stuff.h"
#include "server/items.h"
#include "server/main.h"
#include "server/protocol.h"
#include "tests/server/item_builders.h"

namespace {

// Counters and timers in the loader's order; one name is shared by a timer
// and a counter so kind mix-ups show.
void load_table() {
    if (!make_tables()) abort();
    add_timer("runtime", 0);
    add_timer("both", 0);
    add_counter("score", 0);
    add_counter("both", 0);
    add_counter("x", 0);
    config_ini = INI_EmptyINF();
    // game_file stays null: saves are skipped, the document still changes.
}

bool inside(const char *p, const char *buf) {
    if (p == nullptr) return true;
    if (p < buf || p >= buf + RECEIVE_BUFFER_SIZE) return false;
    return memchr(p, 0, static_cast<size_t>(buf + RECEIVE_BUFFER_SIZE - p)) != nullptr;
}

bool names_right_kind(const uCommandDetail &d) {
    bool timer_op = d.op == eCMD_TIMER_START || d.op == eCMD_TIMER_STOP;
    bool counter_op = d.op >= eCMD_INC_COUNTER && d.op <= eCMD_CLEAR_COUNTER;
    if (!timer_op && !counter_op) return true;
    uint32_t count = timer_op ? timer_count : counter_count;
    if (d.idx < 0 || static_cast<uint64_t>(d.idx) >= count) return false;
    uItem *it = timer_op ? timers[d.idx] : counters[d.idx];
    return it->item_type == (timer_op ? eType_Timer : eType_Counter);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    load_table();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > RECEIVE_BUFFER_SIZE) return 0;
    char datax[RECEIVE_BUFFER_SIZE];
    char *cmdHead = nullptr, *namedItem = nullptr, *valStart = nullptr;
    receive_datagram(data, static_cast<int>(size), datax, &cmdHead, &namedItem, &valStart);
    if (cmdHead != datax || !inside(namedItem, datax) || !inside(valStart, datax)) abort();
    if (strpbrk(cmdHead, "\r\n|") != nullptr) abort();
    if (namedItem != nullptr && strpbrk(namedItem, "\r\n|") != nullptr) abort();
    if (valStart != nullptr && strpbrk(valStart, "\r\n") != nullptr) abort();

    uCommandDetail d;
    parse_command(&d, cmdHead, namedItem, valStart);
    if (d.op < -1 || d.op > eCMD_CLEAR_COUNTER) abort();
    if (!names_right_kind(d)) abort();
    if (d.op > eCMD_NO_OP && d.op != eCMD_HELLO) process_command(&d);
    do_loops = true;
    return 0;
}
