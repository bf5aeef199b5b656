// Fuzz target: one datagram through the server's receive step, the parser
// and command execution, over a small hand-built item table. Besides the
// sanitizers it checks what the frame loop relies on: the pieces lie inside
// the receive buffer and end there, and an accepted command names an item
// of the right kind.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "server/commands.h"
#include "server/game_document.h"
#include "server/items.h"
#include "server/protocol.h"
#include "tests/server/item_builders.h"

namespace {

// Counters and timers in the loader's order; one name is shared by a timer
// and a counter so kind mix-ups show, and one timer is a countdown.
void load_table() {
    if (!make_tables()) abort();
    add_timer("runtime", 0);
    add_timer("both", 0);
    add_timer("soon", 0)->t.timer.countdown = 60000;
    add_counter("score", 0);
    add_counter("both", 0);
    add_counter("x", 0);
    // No game file is opened: saves are refused, the document still changes.
    config_ini = INI_EmptyINF();
}

bool inside(const char *p, const char *buf) {
    if (p == nullptr) return true;
    if (p < buf || p >= buf + RECEIVE_BUFFER_SIZE) return false;
    return memchr(p, 0, static_cast<size_t>(buf + RECEIVE_BUFFER_SIZE - p)) != nullptr;
}

// get names a counter (val1 eType_Counter), a timer (eType_Timer), or
// neither (idx -1), and then really no item of either kind bears the name.
bool get_names_right_kind(const uCommandDetail &d, const char *name) {
    if (name == nullptr || *name == 0) return false;
    if (d.idx < 0) return d.val1 == -1 && NamedCounterToIndex(name) < 0 && NamedTimerToIndex(name) < 0;
    bool is_counter = d.val1 == eType_Counter;
    if (!is_counter && d.val1 != eType_Timer) return false;
    if (static_cast<uint64_t>(d.idx) >= (is_counter ? counter_count : timer_count)) return false;
    uItem *it = is_counter ? counters[d.idx] : timers[d.idx];
    return it->item_type == d.val1 && strcmp(it->common.name, name) == 0;
}

bool names_right_kind(const uCommandDetail &d, const char *name) {
    if (d.op == eCMD_GET) return get_names_right_kind(d, name);
    bool timer_op = d.op == eCMD_TIMER_START || d.op == eCMD_TIMER_STOP || d.op == eCMD_TIMER_RESET ||
                    d.op == eCMD_TIMER_SET || d.op == eCMD_TIMER_TOGGLE;
    bool counter_op = (d.op >= eCMD_INC_COUNTER && d.op <= eCMD_CLEAR_COUNTER) || d.op == eCMD_COUNTER_ADD;
    if (!timer_op && !counter_op) return true;
    // timer_set never carries a negative time.
    if (d.op == eCMD_TIMER_SET && d.val1 < 0) return false;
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
    if (d.op < -1 || d.op > eCMD_LAST) abort();
    if (!names_right_kind(d, namedItem)) abort();
    if (d.op > eCMD_NO_OP && d.op != eCMD_HELLO) process_command(&d);
    if (d.op == eCMD_GET) {
        // The answer as the frame loop would send it; never past the buffer.
        char answer[RECEIVE_BUFFER_SIZE];
        int n = format_get_answer(answer, sizeof(answer), &d, namedItem, 0);
        if (n < 0) abort();
        if (static_cast<size_t>(n) < sizeof(answer) &&
            (strlen(answer) != static_cast<size_t>(n) || answer[n - 1] != '\n'))
            abort();
    }
    do_loops = true;
    return 0;
}
