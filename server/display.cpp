// The window system's end: X11's I/O error and Windows' WM_ENDSESSION.
#include "server/display.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "common/logwrite.h"
#include "server/items.h"
#include "server/safekeeping.h"

#if defined(TICKBOARD_HAVE_X11)
#include <X11/Xlib.h>
#endif
#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

volatile bool bDisplayLost = false;

// The first window of the show, through which the connection is reached.
SDL_Window *any_window(void) {
    for (uint32_t i = 0; items != nullptr && i < total_count && i < MAX_ITEMS; i++)
        if (items[i].window.window != nullptr) return items[i].window.window;
    return nullptr;
}

#if defined(TICKBOARD_HAVE_X11)
// Called by Xlib instead of exit(); returning leaves the connection dead,
// and every later call on it returns at once.
void x11_connection_lost(Display *, void *) {
    bDisplayLost = true;
    // Nothing more is drawn: a quit request ends the loop at its next look.
    note_quit_request();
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
    SDL_Window *window = any_window();
    if (window == nullptr) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return;
#if defined(TICKBOARD_HAVE_X11)
    if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr)
        XSetIOErrorExitHandler(info.info.x11.display, x11_connection_lost, nullptr);
#endif
}

bool display_lost(void) { return bDisplayLost; }

void display_watch_stop(void) {
#if defined(_WIN32)
    SDL_SetWindowsMessageHook(nullptr, nullptr);
#endif
    bDisplayLost = false;
}
