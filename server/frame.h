// Start of the SDL libraries, one frame of the server's loop, and the
// teardown that ends every run.
#ifndef TICKBOARD_SERVER_FRAME_H
#define TICKBOARD_SERVER_FRAME_H

#include "server/items.h"

// Starts SDL, SDL_image, SDL_ttf and SDL_net and defaults the font and image
// folders; non-zero after a failure whose message was printed.
int do_init(void);
// Releases everything a run holds, whatever stage it reached: the items
// (textures before renderers), the port, the game document and the settings.
// Harmless to call twice. The libraries themselves quit at exit.
void shutdown_server(void);
// True, after noting the quit for the save on quit, when e is a quit event
// or a close request on any window.
bool take_quit_event(const SDL_Event *e);
// True when e is a press of a keyboard shortcut; its command then ran as the
// same datagram from the local machine would (no allow-list). Nothing runs
// once a shutdown cleared do_loops.
bool take_shortcut_event(const SDL_Event *e);
// Drains the event queue; false when a quit event or a window's close
// request was among the events.
bool process_sdl_events(void);
void do_sdl_events(SDL_Event *e);
// Takes at most one datagram and answers or executes it; false when none was
// waiting.
bool receive_and_process(void);
// Draws every item and presents every window.
void draw_and_present(void);
// Sleep for the rest of a frame that started at ts and worked until ts2.
uint32_t frame_delay(uint64_t ts, uint64_t ts2);

#endif
