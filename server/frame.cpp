// Starting the SDL libraries, the steps of one frame (events, at most one
// command datagram, drawing, presenting and the sleep that paces the loop)
// and the one teardown of a run.
#include "server/frame.h"

#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/logwrite.h"
#include "server/allow.h"
#include "server/args.h"
#include "server/commands.h"
#include "server/loader.h"
#include "server/items.h"
#include "server/net.h"
#include "server/protocol.h"
#include "server/render.h"
#include "server/safekeeping.h"
#include "server/web.h"

int do_init(void) {
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) {
        printf("Could not init SDL: %s\n", SDL_GetError());
        return 1;
    }
    // atexit runs its functions in reverse order, so at exit SDLNet_Quit runs first and SDL_Quit
    // last. Each quit is registered only after its own init succeeded, so an early return leaves
    // only the libraries already started to be quit.
    atexit(SDL_Quit);
    if (IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG) < 0) {
        printf("Couldn't initialize img: %s\n", SDL_GetError());
        return 1;
    }
    atexit(IMG_Quit);
    if (TTF_Init() < 0) {
        printf("Couldn't initialize TTF: %s\n", SDL_GetError());
        return 1;
    }
    atexit(TTF_Quit);
    if (SDLNet_Init() < 0) {
        printf("Couldn't initialize net: %s\n", SDLNet_GetError());
        return 1;
    }
    atexit(SDLNet_Quit);
    default_folders_to_game_file();
    return 0;
}

void shutdown_server(void) {
    web_stop();
    shutdown_counters_and_timers();
    close_server_port();
    release_game_document();
    release_settings();
    release_safekeeping();
    allow_list_clear();
}

bool take_quit_event(const SDL_Event *e) {
    // A close request on any window ends the server as a quit does.
    bool close_request = e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE;
    // Any other event is left to the caller, and no quit is noted for it.
    if (e->type != SDL_QUIT && !close_request) return false;
    note_quit_request();
    return true;
}

bool process_sdl_events(void) {
    bool keep_going = true;
    SDL_Event e;
    // The whole queue is drained even after a quit was seen, so later events in the same poll are
    // still handled; keep_going stays false once cleared.
    while (SDL_PollEvent(&e)) {
        if (take_quit_event(&e)) {
            keep_going = false;
        } else if (web_take_event(&e)) {
            // A web event taken after a shutdown cleared do_loops ends the loop as a quit does.
            if (!do_loops) keep_going = false;
        } else {
            do_sdl_events(&e);
        }
    }
    return keep_going;
}

// A window shown or restored gets its last frame again; nothing is redrawn.
void do_sdl_events(SDL_Event *e) {
    if (e->type != SDL_WINDOWEVENT) return;
    if (e->window.event != SDL_WINDOWEVENT_SHOWN && e->window.event != SDL_WINDOWEVENT_RESTORED) return;
    if (items == nullptr) return;
    // Bounded by both total_count and MAX_ITEMS. A window_id of 0 never matches, so items without
    // a window are passed over.
    for (uint32_t i = 0; i < total_count && i < MAX_ITEMS; i++) {
        uWindow *w = &items[i].window;
        if (w->window_id != 0 && w->window_id == e->window.windowID && w->renderer != nullptr)
            SDL_RenderPresent(w->renderer);
    }
}

// Answers a get to the address and port it came from, in the packet that
// brought it.
static void answer_get(const uCommandDetail *detail, const char *requested) {
    char answer[RECEIVE_BUFFER_SIZE];
    int n = format_get_answer(answer, sizeof(answer), detail, requested, SDL_GetTicks64());
    // A negative count is a formatting failure and a count of at least the buffer size means the
    // answer was cut. Both cases, and a failed send, get the same log line and no reply.
    if (n < 0 || static_cast<size_t>(n) >= sizeof(answer) || !send_reply(ctx.udpsock, ctx.recv_packet, answer))
        LOG_ERROR_MSG("The answer to get|%s does not fit in one datagram of %d bytes; none is sent\n", requested,
                      ctx.recv_packet->maxlen);
}

bool receive_and_process(void) {
    if (ctx.socketset == nullptr || ctx.udpsock == nullptr || ctx.recv_packet == nullptr) return false;
    // A timeout of 0 only polls; both "nothing ready" (0) and an error (negative) return false.
    if (SDLNet_CheckSockets(ctx.socketset, 0) <= 0) return false;
    if (SDLNet_UDP_Recv(ctx.udpsock, ctx.recv_packet) <= 0) return false;
    // A datagram from a sender that is not allowed is dropped silently. It still returns true,
    // because a datagram was taken.
    if (!sender_allowed(ctx.recv_packet->address.host, ctx.recv_packet->address.port)) return true;
    char datax[RECEIVE_BUFFER_SIZE];
    char *cmdHead, *namedItem, *valStart;
    receive_datagram(ctx.recv_packet->data, ctx.recv_packet->len, datax, &cmdHead, &namedItem, &valStart);
    uCommandDetail detail;
    parse_command(&detail, cmdHead, namedItem, valStart);
    // A hello gets its reply directly and never reaches process_command.
    if (detail.op == eCMD_HELLO) {
        send_hello_reply(ctx.udpsock, ctx.recv_packet);
        return true;
    }
    process_command(&detail);
    // The get is answered after process_command ran, using the item name as it came in the
    // datagram.
    if (detail.op == eCMD_GET) answer_get(&detail, namedItem);
    return true;
}

void draw_and_present(void) {
    for (uint32_t i = 0; i < gamebar_count; i++) DrawGameBar(gamebars[i]);
    // Attached texts are drawn by their game bar.
    for (uint32_t i = 0; i < text_count; i++)
        if (texts[i]->parent == nullptr) text_function(texts[i]);
    for (uint32_t i = 0; i < timer_count; i++) timer_function(timers[i]);
    for (uint32_t i = 0; i < counter_count; i++) counter_function(counters[i]);
    // With no items array, the items are still drawn but no window is presented.
    if (items == nullptr) return;
    for (uint32_t i = 0; i < total_count && i < MAX_ITEMS; i++)
        if (items[i].window.renderer != nullptr) SDL_RenderPresent(items[i].window.renderer);
}

uint32_t frame_delay(uint64_t ts, uint64_t ts2) {
    uint64_t elapsed = ts2 - ts;
    // Work under 150 ms fills the frame to 250 ms: 30 ms elapsed sleeps 220 and 149 sleeps 101.
    // From 150 ms on the sleep is a flat 100. If ts2 is before ts, the unsigned difference is
    // huge, which also gives 100.
    uint32_t ms = elapsed <= 149 ? static_cast<uint32_t>(250 - elapsed) : 100;
    SDL_Delay(ms);
    return ms;
}
