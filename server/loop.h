// The one run loop, with two policies, and its sources.
//
// Default policy (the documented one): timed frames of FRAME_MS. A frame
// drains the window system's events, takes at most one command datagram,
// brings the timers up to date, draws every item, presents every window,
// lets autosave look, and sleeps the rest of the frame (at least 100 ms).
//
// Live policy: a pass takes every waiting datagram (up to
// LIVE_DATAGRAMS_PER_PASS before the others get their turn), brings the
// timers up to date and redraws only the windows whose content changed: a
// counter or timer drawn in it now shows another text than at its last
// drawing, the window system reported it exposed, shown, restored or
// resized, or it is the first pass. A redrawn window is drawn whole, in the
// same order as the default policy draws, so both give the same pixels. Then
// the loop sleeps until one of its sources needs it: a datagram, a window
// event, the next change of a running timer's shown text, the autosave
// deadline, or a registered source. With every timer stopped and nothing
// unsaved it makes no wake-ups at all.
//
// How live mode waits: on a window-system driver the loop sleeps in
// SDL_WaitEventTimeout; a small thread waits on the UDP socket and posts an
// SDL event when a datagram is there, so every input wakes the same wait.
// Items, the game document and drawing are only touched on the main thread.
// Other drivers (the dummy one of the tests, say) get a bounded wait on the
// socket instead.
#ifndef TICKBOARD_SERVER_LOOP_H
#define TICKBOARD_SERVER_LOOP_H

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "server/allow.h"

// The length of a default frame.
constexpr uint32_t FRAME_MS = 250;
// Datagrams worked off in one live pass before events and drawing get their
// turn.
constexpr int LIVE_DATAGRAMS_PER_PASS = 64;
// Longest wait on the socket when the window system cannot wake the loop.
constexpr uint32_t LIVE_EVENT_WAIT_MS = 200;

// Another source of the loop: a registration, not a change of the loop.
// Every member may be null.
struct LoopSource {
    // Takes one SDL event (from the main thread's queue); true when it was
    // this source's.
    bool (*take_event)(const SDL_Event *e);
    // Milliseconds from now until the source needs a pass without an event;
    // UINT64_MAX for never.
    uint64_t (*wait_ms)(uint64_t now);
    // Called on the main thread after every pass or frame.
    void (*after_pass)(uint64_t now);
};
// Adds a source for the next run; false when the table (8) is full.
bool loop_add_source(const LoopSource &source);
// Forgets every added source (teardown, tests).
void loop_clear_sources(void);

// Releases everything a run holds, whatever stage it reached: the added
// sources, the items (textures before renderers), the port, the game
// document and what safekeeping remembers; not the libraries. Harmless to
// call twice.
void shutdown_server(void);

// The start-up line that names the mode the loop runs in.
void log_frame_mode(bool live);
// Runs the loop until a quit event, a window's close request or "shutdown".
// Datagrams from senders outside `allow` are dropped.
void run_loop(bool live, const std::vector<uAllowEntry> &allow);

// The steps of a frame or pass, for the loop and its tests.
// True, after noting the quit for the save on quit, when e is a quit event
// or a close request on any window.
bool take_quit_event(const SDL_Event *e);
// Takes at most one datagram from the port and runs it; false when none was
// waiting.
bool receive_and_process(const std::vector<uAllowEntry> &allow);
// Draws every item and presents every window (the default policy).
void draw_and_present(void);
// Sleeps for the rest of a frame that started at ts and worked until ts2.
uint32_t frame_delay(uint64_t ts, uint64_t ts2);

// Live change tracking.
// Forgets what was shown and marks every window for drawing.
void live_reset(void);
// Marks the window of a window event for a whole redraw when the event is one
// that may have lost or resized its content.
void live_window_event(const SDL_WindowEvent *e);
// Brings running timers up to date (stopping and saving a countdown that ran
// out) and marks the windows whose counters or timers show another text than
// at their last drawing.
void live_track_changes(void);
// Draws and presents every marked window; returns how many were drawn.
uint32_t live_draw_marked(void);
// Milliseconds until a running timer's shown text changes; UINT64_MAX when
// no timer runs.
uint64_t live_wait_ms(void);

#endif
