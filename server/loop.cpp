// The run loop: the default policy's timed frames, live mode's passes with
// change tracking, and the wait on every source at once.
#include "server/loop.h"

#include <array>
#include <cstring>
#include <string>

#include "common/logwrite.h"
#include "server/commands.h"
#include "server/display.h"
#include "server/game_document.h"
#include "server/items.h"
#include "server/net.h"
#include "server/protocol.h"
#include "server/render.h"
#include "server/safekeeping.h"

namespace {

// ---- Sources ------------------------------------------------------------

constexpr size_t MAX_SOURCES = 8;
std::array<LoopSource, MAX_SOURCES> sources;
size_t source_count = 0;

// Lets the sources look at an event; true when one of them took it.
bool give_to_sources(const SDL_Event *e) {
    for (size_t i = 0; i < source_count; i++)
        if (sources[i].take_event != nullptr && sources[i].take_event(e)) return true;
    return false;
}

uint64_t sources_wait_ms(uint64_t now) {
    uint64_t wait = UINT64_MAX;
    for (size_t i = 0; i < source_count; i++) {
        if (sources[i].wait_ms == nullptr) continue;
        uint64_t w = sources[i].wait_ms(now);
        if (w < wait) wait = w;
    }
    return wait;
}

void sources_after_pass(uint64_t now) {
    for (size_t i = 0; i < source_count; i++)
        if (sources[i].after_pass != nullptr) sources[i].after_pass(now);
}

// ---- Live change tracking -----------------------------------------------

// Per record of `items`: what its counter or timer showed at its window's
// last drawing, and for window owners whether the window must be drawn.
uShownText shown[MAX_ITEMS];
bool has_shown[MAX_ITEMS];
bool marked[MAX_ITEMS];

uint32_t record_count(void) { return items == nullptr ? 0 : (total_count < MAX_ITEMS ? total_count : MAX_ITEMS); }

// The record whose window the item draws into: its game bar, or itself.
uItem *window_owner(uItem *item) { return item->parent != nullptr ? item->parent : item; }

// Index of a record inside `items`, or MAX_ITEMS when it lies outside.
uint32_t index_of(const uItem *item) {
    if (items == nullptr || item < items || item >= items + record_count()) return MAX_ITEMS;
    return static_cast<uint32_t>(item - items);
}

bool has_renderer(uItem *item) { return GetWindow(item)->renderer != nullptr; }

void shown_text(uItem *item, uShownText *out) {
    if (item->item_type == eType_Timer)
        timer_shown_text(item, out);
    else
        counter_shown_text(item, out);
}

// Compares a counter or timer with what it showed last; marks its window.
void track(uItem *item) {
    if (!has_renderer(item)) return;
    uint32_t i = index_of(item);
    uint32_t w = index_of(window_owner(item));
    if (i == MAX_ITEMS || w == MAX_ITEMS) return;
    uShownText now;
    shown_text(item, &now);
    if (!has_shown[i] || !same_shown_text(&now, &shown[i])) marked[w] = true;
}

void remember(uItem *item) {
    uint32_t i = index_of(item);
    if (i == MAX_ITEMS) return;
    shown_text(item, &shown[i]);
    has_shown[i] = true;
}

// The draw order, written once: the game bars (with their texts), the
// captions, the timers, the counters. `owner` limits it to one window; null
// draws every item.
void draw_items(uItem *owner) {
    for (uint32_t i = 0; i < gamebar_count; i++)
        if (owner == nullptr || gamebars[i] == owner) DrawGameBar(gamebars[i]);
    // Attached texts are drawn by their game bar.
    for (uint32_t i = 0; i < text_count; i++)
        if (texts[i]->parent == nullptr && (owner == nullptr || texts[i] == owner)) text_function(texts[i]);
    for (uint32_t i = 0; i < timer_count; i++)
        if (owner == nullptr || window_owner(timers[i]) == owner) timer_function(timers[i]);
    for (uint32_t i = 0; i < counter_count; i++)
        if (owner == nullptr || window_owner(counters[i]) == owner) counter_function(counters[i]);
}

// Draws one window whole, presents it and remembers what its items now show.
void draw_window(uItem *owner) {
    if (owner->window.renderer == nullptr) return;
    draw_items(owner);
    SDL_RenderPresent(owner->window.renderer);
    for (uint32_t i = 0; i < timer_count; i++)
        if (window_owner(timers[i]) == owner) remember(timers[i]);
    for (uint32_t i = 0; i < counter_count; i++)
        if (window_owner(counters[i]) == owner) remember(counters[i]);
}

// ---- Events -------------------------------------------------------------

// A window shown or restored gets its last frame again; nothing is redrawn.
void present_again(const SDL_Event *e) {
    if (e->type != SDL_WINDOWEVENT) return;
    if (e->window.event != SDL_WINDOWEVENT_SHOWN && e->window.event != SDL_WINDOWEVENT_RESTORED) return;
    for (uint32_t i = 0; i < record_count(); i++) {
        uWindow *w = &items[i].window;
        if (w->window_id != 0 && w->window_id == e->window.windowID && w->renderer != nullptr)
            SDL_RenderPresent(w->renderer);
    }
}

// One event of either policy; false when it ends the loop.
bool handle_event(const SDL_Event *e, bool live) {
    if (take_quit_event(e)) return false;
    if (give_to_sources(e)) return true;
    if (live && e->type == SDL_WINDOWEVENT)
        live_window_event(&e->window);
    else if (!live)
        present_again(e);
    return true;
}

// False when the loop is to end: a quit, a close request, or the window
// system gone (nothing may be drawn then).
bool drain_events(bool live) {
    bool keep_going = true;
    SDL_Event e;
    while (!display_lost() && SDL_PollEvent(&e))
        if (!handle_event(&e, live)) keep_going = false;
    return keep_going && !display_lost();
}

// ---- The socket watcher (live mode on a window-system driver) ------------

// Waits on the socket in its own set and posts one event per readiness; the
// main thread re-arms it only once it has read what was waiting, so the
// watcher never spins on a datagram nobody has read yet.
struct SocketWatcher {
    SDL_Thread *thread = nullptr;
    SDL_sem *arm = nullptr;
    SDL_sem *done = nullptr;
    SDLNet_SocketSet set = nullptr;
    SDL_atomic_t armed{};
    SDL_atomic_t stop{};
    Uint32 event_type = 0;
};
SocketWatcher watcher;

int watch_socket(void *) {
    for (;;) {
        SDL_SemWait(watcher.arm);
        if (SDL_AtomicGet(&watcher.stop) != 0) break;
        int ready = SDLNet_CheckSockets(watcher.set, UINT32_MAX);
        if (SDL_AtomicGet(&watcher.stop) != 0) break;
        // A failed wait still posts: the main thread then reads nothing and
        // re-arms, instead of waiting on a watcher that stopped.
        (void)ready;
        SDL_Event e;
        memset(&e, 0, sizeof(e));
        e.type = watcher.event_type;
        SDL_AtomicSet(&watcher.armed, 0);
        SDL_PushEvent(&e);
    }
    SDL_SemPost(watcher.done);
    return 0;
}

bool is_datagram_event(const SDL_Event *e) { return watcher.event_type != 0 && e->type == watcher.event_type; }

// The drivers whose event wait can be woken by another thread; every other
// one gets the bounded wait on the socket.
bool driver_can_wait(void) {
    const char *driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    for (const char *name : {"x11", "windows", "wayland", "cocoa"})
        if (strcmp(driver, name) == 0) return true;
    return false;
}

bool start_watcher(void) {
    if (ctx.udpsock == nullptr || !driver_can_wait() || first_item_window() == nullptr) return false;
    watcher.event_type = SDL_RegisterEvents(1);
    if (watcher.event_type == static_cast<Uint32>(-1)) return false;
    watcher.set = SDLNet_AllocSocketSet(1);
    watcher.arm = SDL_CreateSemaphore(0);
    watcher.done = SDL_CreateSemaphore(0);
    if (watcher.set != nullptr && SDLNet_UDP_AddSocket(watcher.set, ctx.udpsock) != -1 && watcher.arm != nullptr &&
        watcher.done != nullptr)
        watcher.thread = SDL_CreateThread(watch_socket, "tickboard-udp", nullptr);
    if (watcher.thread == nullptr) {
        LOG_DEBUG_MSG("No socket watcher (%s); live mode waits on the socket instead\n", SDL_GetError());
        return false;
    }
    return true;
}

// Wakes the watcher out of its wait with a datagram of our own, and lets it
// end; a watcher that does not answer within a second is left to the end of
// the process.
void stop_watcher(void) {
    if (watcher.thread != nullptr) {
        SDL_AtomicSet(&watcher.stop, 1);
        SDL_SemPost(watcher.arm);
        UDPsocket poke = SDLNet_UDP_Open(0);
        UDPpacket *packet = SDLNet_AllocPacket(1);
        if (poke != nullptr && packet != nullptr) {
            SDLNet_ResolveHost(&packet->address, "127.0.0.1", ctx.port);
            packet->len = 0;
            SDLNet_UDP_Send(poke, -1, packet);
        }
        if (packet != nullptr) SDLNet_FreePacket(packet);
        if (poke != nullptr) SDLNet_UDP_Close(poke);
        if (SDL_SemWaitTimeout(watcher.done, 1000) != 0) {
            // Still waiting: it keeps what it uses until the process ends.
            SDL_DetachThread(watcher.thread);
            return;
        }
        SDL_WaitThread(watcher.thread, nullptr);
    }
    if (watcher.set != nullptr) SDLNet_FreeSocketSet(watcher.set);
    if (watcher.arm != nullptr) SDL_DestroySemaphore(watcher.arm);
    if (watcher.done != nullptr) SDL_DestroySemaphore(watcher.done);
    watcher = SocketWatcher();
}

void arm_watcher(void) {
    if (SDL_AtomicCAS(&watcher.armed, 0, 1)) SDL_SemPost(watcher.arm);
}

// ---- Datagrams ----------------------------------------------------------

void send_answer(const std::string &answer) {
    if (answer.empty()) return;
    send_reply(ctx.udpsock, ctx.recv_packet, answer.c_str());
}

// ---- The two policies ---------------------------------------------------

void run_default(const std::vector<uAllowEntry> &allow) {
    do_loops = true;
    while (do_loops) {
        uint64_t ts = SDL_GetTicks64();
        // A source's command (a shutdown) may have ended the loop meanwhile.
        if (!drain_events(false)) do_loops = false;
        if (display_lost()) break;
        receive_and_process(allow);
        settle_timers(SDL_GetTicks64());
        draw_and_present();
        sources_after_pass(SDL_GetTicks64());
        frame_delay(ts, SDL_GetTicks64());
    }
}

// Sleeps until a source needs the loop; false when an event taken while
// waiting ends it.
bool live_wait(bool event_wait, uint32_t wait) {
    if (!event_wait) {
        uint32_t bounded = wait < LIVE_EVENT_WAIT_MS ? wait : LIVE_EVENT_WAIT_MS;
        // Returns as soon as a datagram is waiting; a failed wait still
        // sleeps so the loop never spins.
        if (ctx.socketset == nullptr || SDLNet_CheckSockets(ctx.socketset, bounded) < 0) SDL_Delay(bounded);
        return true;
    }
    arm_watcher();
    SDL_Event e;
    int timeout = wait >= static_cast<uint32_t>(INT32_MAX) ? -1 : static_cast<int>(wait);
    if (SDL_WaitEventTimeout(&e, timeout) == 0) return !display_lost();
    if (display_lost()) return false;
    if (is_datagram_event(&e)) return true;
    return handle_event(&e, true);
}

void run_live(const std::vector<uAllowEntry> &allow) {
    bool event_wait = start_watcher();
    live_reset();
    do_loops = true;
    while (do_loops) {
        bool keep_going = drain_events(true);
        if (display_lost()) break;
        int taken = 0;
        while (keep_going && do_loops && taken < LIVE_DATAGRAMS_PER_PASS && receive_and_process(allow)) taken++;
        if (!keep_going) do_loops = false;
        live_track_changes();
        live_draw_marked();
        uint64_t now = SDL_GetTicks64();
        sources_after_pass(now);
        if (!do_loops) break;
        // A full pass may have left datagrams waiting: no sleep then.
        uint64_t wait = taken == LIVE_DATAGRAMS_PER_PASS ? 0 : sources_wait_ms(now);
        if (!live_wait(event_wait, wait > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(wait))) do_loops = false;
    }
    stop_watcher();
}

}  // namespace

bool loop_add_source(const LoopSource &source) {
    if (source_count >= MAX_SOURCES) return false;
    sources[source_count++] = source;
    return true;
}

void loop_clear_sources(void) { source_count = 0; }

void shutdown_server(void) {
    loop_clear_sources();
    shutdown_counters_and_timers();
    close_server_port();
    release_game_document();
    release_safekeeping();
}

void log_frame_mode(bool live) {
    if (live)
        LOG_INFO_MSG("Live mode: commands are taken as they arrive, windows redrawn when they change\n");
    else
        LOG_INFO_MSG("Default mode: one frame every %u ms\n", static_cast<unsigned>(FRAME_MS));
}

bool take_quit_event(const SDL_Event *e) {
    // A close request on any window ends the server as a quit does.
    bool close_request = e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE;
    if (e->type != SDL_QUIT && !close_request) return false;
    note_quit_request();
    return true;
}

bool receive_and_process(const std::vector<uAllowEntry> &allow) {
    if (ctx.udpsock == nullptr || ctx.recv_packet == nullptr) return false;
    if (SDLNet_UDP_Recv(ctx.udpsock, ctx.recv_packet) <= 0) return false;
    if (!sender_allowed(allow, ctx.recv_packet->address.host, ctx.recv_packet->address.port)) return true;
    std::string answer;
    run_command_text(ctx.recv_packet->data, ctx.recv_packet->len, SDL_GetTicks64(), &answer);
    send_answer(answer);
    return true;
}

void draw_and_present(void) {
    draw_items(nullptr);
    for (uint32_t i = 0; i < record_count(); i++)
        if (items[i].window.renderer != nullptr) SDL_RenderPresent(items[i].window.renderer);
}

uint32_t frame_delay(uint64_t ts, uint64_t ts2) {
    uint64_t elapsed = ts2 - ts;
    uint32_t ms = elapsed <= 149 ? static_cast<uint32_t>(FRAME_MS - elapsed) : 100;
    SDL_Delay(ms);
    return ms;
}

void run_loop(bool live, const std::vector<uAllowEntry> &allow) {
    jmp_buf escape;
    if (setjmp(escape) != 0) {
        // The window system went away inside a call into it.
        display_escape_arm(nullptr);
        stop_watcher();
        return;
    }
    display_escape_arm(&escape);
    if (live)
        run_live(allow);
    else
        run_default(allow);
    display_escape_arm(nullptr);
}

void live_reset(void) {
    memset(has_shown, 0, sizeof(has_shown));
    for (uint32_t i = 0; i < MAX_ITEMS; i++) marked[i] = true;
}

void live_window_event(const SDL_WindowEvent *e) {
    switch (e->event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        break;
    default:
        return;
    }
    // The window system numbers its windows from 1.
    if (e->windowID == 0) return;
    for (uint32_t i = 0; i < record_count(); i++) {
        SDL_Window *w = items[i].window.window;
        if (w != nullptr && SDL_GetWindowID(w) == e->windowID) marked[i] = true;
    }
}

void live_track_changes(void) {
    settle_timers(SDL_GetTicks64());
    for (uint32_t i = 0; i < timer_count; i++) track(timers[i]);
    for (uint32_t i = 0; i < counter_count; i++) track(counters[i]);
}

uint32_t live_draw_marked(void) {
    uint32_t drawn = 0;
    for (uint32_t i = 0; i < record_count(); i++) {
        if (!marked[i]) continue;
        marked[i] = false;
        if (items[i].window.renderer == nullptr) continue;
        draw_window(&items[i]);
        drawn++;
    }
    return drawn;
}

uint64_t live_wait_ms(void) {
    uint64_t wait = UINT64_MAX;
    uint64_t now = SDL_GetTicks64();
    for (uint32_t i = 0; i < timer_count; i++) {
        const uTimerData *t = &timers[i]->t.timer;
        // A countdown that runs out must be stopped (and saved) on time even
        // without a window.
        if (t->status != eSTATUS_RUNNING || (!has_renderer(timers[i]) && t->countdown == 0)) continue;
        // The time until the shown text changes, counted from the timer's
        // last update.
        uint64_t since = now - t->start_ticks;
        uint64_t change = ms_until_timer_changes(t);
        uint64_t left = change > since ? change - since : 0;
        if (left < wait) wait = left;
    }
    return wait;
}
