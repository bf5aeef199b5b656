// The window system's end: X11's I/O error and Windows' WM_ENDSESSION.
#include "server/display.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "common/logwrite.h"
#include "server/items.h"
#include "server/safekeeping.h"

#if defined(TICKBOARD_X11)
#include <X11/Xlib.h>
#endif
#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

volatile bool bDisplayLost = false;
jmp_buf *escape_to = nullptr;

#if defined(TICKBOARD_X11)
// Xlib's own I/O-error handler prints and exits; this one returns, so that
// Xlib goes on to the exit handler below.
int x11_io_error(Display *) { return 0; }

// Called by Xlib instead of exit(); returning leaves the connection dead,
// and every later call on it returns at once.
void x11_connection_lost(Display *, void *) {
    if (bDisplayLost) return;
    bDisplayLost = true;
    note_quit_request();
    // SDL's event wait would go on polling the dead connection: an event of
    // our own ends it, and the loop sees the loss.
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Only the loop's own frames and C libraries lie between here and the
    // loop, and nothing calls into the window system after the jump.
    if (escape_to != nullptr) longjmp(*escape_to, 1);
}
#endif

#if defined(_WIN32)
// The session ends when this message returns, so the values are kept here
// and now, as a quit keeps them.
void SDLCALL windows_message(void *, void *, unsigned int message, Uint64 wparam, Sint64) {
    if (message != WM_ENDSESSION || wparam == 0 || bDisplayLost) return;
    bDisplayLost = true;
    note_quit_request();
    save_on_quit();
}
#endif

}  // namespace

void display_watch_start(void) {
#if defined(_WIN32)
    SDL_SetWindowsMessageHook(windows_message, nullptr);
#endif
    SDL_Window *window = first_item_window();
    if (window == nullptr) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return;
#if defined(TICKBOARD_X11)
    if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
        XSetIOErrorHandler(x11_io_error);
        XSetIOErrorExitHandler(info.info.x11.display, x11_connection_lost, nullptr);
    }
#endif
}

bool display_lost(void) { return bDisplayLost; }

void display_escape_arm(jmp_buf *escape) { escape_to = escape; }

void display_watch_stop(void) {
#if defined(_WIN32)
    SDL_SetWindowsMessageHook(nullptr, nullptr);
#endif
    bDisplayLost = false;
    escape_to = nullptr;
}
