// Browser overlays: an opt-in web server inside the display server.
//
// Off unless a port is given (--http PORT, or http = PORT in the settings
// file). It listens on 127.0.0.1 unless another IPv4 address is given, and
// serves:
//   GET /             the show's windows: titles, sizes, overlay addresses,
//                     previews
//   GET /window/N     window N (its place in that list, from 0) as a page at
//                     the window's size; ?transparent=1 leaves out the
//                     background colour
//   GET /events       Server-Sent Events: one event per change of a shown
//                     text, every text once when a page connects
//   GET /events.js    the shared worker through which all pages of a browser
//                     share one event stream
//   GET /values       every counter and timer as JSON, as get answers them
//   POST /command     one command in the datagram syntax: 204, or the get
//                     answer (or the hello reply) as text
//   GET /control      buttons for every counter and timer
//   GET /file/K       the show's font and picture files, by number only
// Refused with nothing done: senders outside the allow-list (403), a Host
// that is neither the bound address, localhost nor 127.0.0.1 with the port
// (403), a command without the header "X-Tickboard: 1" or from another
// origin (403), a body over 128 bytes (413), anything else (404, 405).
//
// Threads: the web server runs on threads of its own. Items and the game
// document are touched only on the main thread: the page layout and the font
// and picture paths are copied out at start, shown texts are handed over by
// web_after_pass, and every request that reads values or runs a command
// reaches the main thread as an SDL event, which web_take_event serves while
// the asking thread waits for the answer.
#ifndef TICKBOARD_SERVER_WEB_H
#define TICKBOARD_SERVER_WEB_H

#include <SDL.h>

#include <cstdint>

#include "server/options.h"

// Most bytes a command body may hold: a datagram's worth.
constexpr size_t WEB_MAX_BODY = 128;

// Starts serving on the options' http_bind (empty: 127.0.0.1) and http_port,
// with their allow-list and picture folder, after
// the items are loaded and the UDP port is bound. False after a message on
// standard output naming the address and port (the start then ends with
// status 1). Port 0 starts nothing and returns true.
bool web_start(const ServerOptions &opts);
// Main thread: serves the request an event of the web server's own type
// carries and returns true; false for every other event.
bool web_take_event(const SDL_Event *e);
// Main thread, after each pass of the loop: hands the shown texts that
// changed to the open pages. Costs nothing when the server is off.
void web_after_pass(void);
// Ends every open page and waiting request and closes the port; harmless
// when nothing runs.
void web_stop(void);
// True between a successful web_start with a port and web_stop.
bool web_running(void);

#endif
