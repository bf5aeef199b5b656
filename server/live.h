// Live mode: the frame loop that takes every datagram as it arrives and
// redraws only the windows whose content changed.
//
// A window is redrawn and presented when a counter or timer drawn in it now
// shows another text than it showed at its last drawing, when the window
// system reports it exposed, shown, restored or resized, and on the first
// pass. A redrawn window is drawn whole: cleared and every item in it drawn,
// in the same order as the default loop draws them, so both modes give the
// same pixels.
#ifndef TICKBOARD_SERVER_LIVE_H
#define TICKBOARD_SERVER_LIVE_H

#include <SDL.h>

#include <cstdint>

// Set by "--live" or by live = yes in the settings file.
extern bool live_mode;

// Datagrams worked off in one pass before events and drawing get their turn.
constexpr int LIVE_DATAGRAMS_PER_PASS = 64;
// Longest wait on the socket, so window events are handled soon enough.
constexpr uint32_t LIVE_EVENT_WAIT_MS = 200;

// The settings file's "live" value (null or empty when absent): yes turns
// live mode on, no leaves it off; anything else is reported, naming the
// file, and leaves it off.
void live_from_settings(const char *value, const char *path);
// The start-up line that names the mode the loop runs in.
void log_frame_mode(void);

// Runs the live loop until a quit event or "shutdown".
void run_live_frames(void);

// The steps of one pass, for the loop and its tests.
// Forgets what was shown and marks every window for drawing.
void live_reset(void);
// Marks the window of a window event for a whole redraw when the event is one
// that may have lost or resized its content.
void live_window_event(const SDL_WindowEvent *e);
// Brings running timers up to date and marks the windows whose counters or
// timers show another text than at their last drawing.
void live_track_changes(void);
// Draws and presents every marked window; returns how many were drawn.
uint32_t live_draw_marked(void);
// Milliseconds until a running timer's shown text changes; LIVE_EVENT_WAIT_MS
// at most.
uint32_t live_wait_ms(void);

#endif
