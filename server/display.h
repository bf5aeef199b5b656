// Watching the window system for its own end: the loss of the X11
// connection (a logout, a restart of the display server, a dropped remote
// session) and the end of a Windows session.
//
// Xlib's default answer to a lost connection is exit(1) from inside the
// library, which used to run SDL's shut-down against the dead connection
// and spin there for good. Instead the loss is only recorded here; the loop
// then ends, the values are kept as a quit keeps them, and the server leaves
// through its teardown without touching the window system again.
#ifndef TICKBOARD_SERVER_DISPLAY_H
#define TICKBOARD_SERVER_DISPLAY_H

#include <csetjmp>

// Starts watching, once the windows are open (it needs one of them to reach
// the connection). Harmless where there is nothing to watch.
void display_watch_start(void);
// True once the window system has gone away; nothing may call into it then.
bool display_lost(void);
// Forgets the loss (tests, teardown).
void display_watch_stop(void);
// While the loop runs: where to leave to when the connection is lost inside
// a call into the window system (a present, a pump). Returning into the
// graphics driver after the loss can crash it, so the loss jumps back to
// the loop's own setjmp instead; null disarms it.
void display_escape_arm(jmp_buf *escape);

#endif
