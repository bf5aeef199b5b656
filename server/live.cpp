// Live mode: a loop that waits on the socket instead of sleeping a fixed
// frame, and change tracking that redraws only windows whose content changed.
#include "server/live.h"

#include <cstring>

#include "common/logwrite.h"
#include "common/utils.h"
#include "server/commands.h"
#include "server/frame.h"
#include "server/items.h"
#include "server/net.h"
#include "server/render.h"
#include "server/safekeeping.h"
#include "server/web.h"

bool live_mode = false;

namespace {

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

// Draws one window whole, in the default loop's order restricted to it: the
// game bar (with its texts) or the caption, then its timers, then its
// counters; presents it and remembers what its items now show.
void draw_window(uItem *owner) {
    if (owner->window.renderer == nullptr) return;
    if (owner->item_type == eType_GameBar) DrawGameBar(owner);
    if (owner->item_type == eType_Text) text_function(owner);
    for (uint32_t i = 0; i < timer_count; i++)
        if (window_owner(timers[i]) == owner) timer_function(timers[i]);
    for (uint32_t i = 0; i < counter_count; i++)
        if (window_owner(counters[i]) == owner) counter_function(counters[i]);
    SDL_RenderPresent(owner->window.renderer);
    for (uint32_t i = 0; i < timer_count; i++)
        if (window_owner(timers[i]) == owner) remember(timers[i]);
    for (uint32_t i = 0; i < counter_count; i++)
        if (window_owner(counters[i]) == owner) remember(counters[i]);
}

bool process_live_events(void) {
    bool keep_going = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (take_quit_event(&e))
            keep_going = false;
        else if (web_take_event(&e))
            keep_going = keep_going && do_loops;
        else if (e.type == SDL_WINDOWEVENT)
            live_window_event(&e.window);
    }
    return keep_going;
}

}  // namespace

void live_from_settings(const char *value, const char *path) {
    if (value == nullptr || *value == 0) return;
    if (ascii_casecmp(value, "yes") == 0) {
        live_mode = true;
    } else if (ascii_casecmp(value, "no") != 0) {
        LOG_ERROR_MSG("%s: live = %s is neither yes nor no; the default mode runs unless --live is given\n",
                      path != nullptr ? path : "server.ini", value);
    }
}

void log_frame_mode(void) {
    if (live_mode)
        LOG_INFO_MSG("Live mode: commands are taken as they arrive, windows redrawn when they change\n");
    else
        LOG_INFO_MSG("Default mode: one frame every 250 ms\n");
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
    for (uint32_t i = 0; i < timer_count; i++) {
        advance_timer(timers[i], SDL_GetTicks64());
        track(timers[i]);
    }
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

uint32_t live_wait_ms(void) {
    uint64_t wait = LIVE_EVENT_WAIT_MS;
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
    return static_cast<uint32_t>(wait);
}

void run_live_frames(void) {
    live_reset();
    do_loops = true;
    while (do_loops) {
        do_loops = process_live_events();
        for (int n = 0; n < LIVE_DATAGRAMS_PER_PASS; n++)
            if (!receive_and_process() || !do_loops) break;
        live_track_changes();
        live_draw_marked();
        web_after_pass();
        autosave_tick(SDL_GetTicks64());
        if (!do_loops) break;
        uint32_t wait = live_wait_ms();
        // Returns as soon as a datagram is waiting; a failed wait still
        // sleeps so the loop never spins.
        if (ctx.socketset == nullptr || SDLNet_CheckSockets(ctx.socketset, wait) < 0) SDL_Delay(wait);
    }
}
