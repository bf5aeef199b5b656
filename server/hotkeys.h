// Keyboard shortcuts of a show: the [tickboard_hotkeys] section of the game
// document, one shortcut per key ("ctrl+alt+d = counter_inc|deaths"; the
// spelling is server/shortcut.h's), taken from the window system for the
// whole desktop, so that they work while another program has the focus.
//
// On X11 every shortcut is a passive grab on the root window, made through
// SDL's own display connection with every combination of Caps Lock and Num
// Lock; its presses reach the loop as SDL_SYSWMEVENT, which wakes a wait on
// SDL's queue. On Windows each is a RegisterHotKey (no repeats) on the first
// item window, its WM_HOTKEY coming as SDL_SYSWMEVENT too. Other video
// drivers (dummy, Wayland) have none; the log says so once.
//
// The module owns its table of shortcuts from hotkeys_load to
// hotkeys_release; the grabs live from hotkeys_grab to hotkeys_release.
#ifndef TICKBOARD_SERVER_HOTKEYS_H
#define TICKBOARD_SERVER_HOTKEYS_H

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/ini.h"

// After the items are loaded: reads and checks the shortcuts of doc (all its
// [tickboard_hotkeys] sections; an entry with an empty command counts as
// absent). False after logging the game file, the shortcut and the reason,
// and then "Error loading game configs", for an unknown key or modifier
// name, a shortcut given twice in any spelling, a command the protocol does
// not take or that names no item of the show, a command longer than a
// datagram, and for hello and get (they answer a sender, and a key press has
// none). A false load keeps no shortcut.
bool hotkeys_load(INIFILE *doc, const char *game_file);
// Number of shortcuts loaded.
size_t hotkeys_count(void);
// After the windows exist: takes every loaded shortcut from the window
// system. A shortcut another program holds is logged as a warning naming it
// and stays off; the others work. Where no shortcut can be had (no window,
// a driver without global shortcuts) one line says so. Never fails; does
// nothing without shortcuts.
void hotkeys_grab(void);
// True when e is a press of a taken shortcut, not an auto-repeat of one held
// down: *command is then its command text, and a debug trace names both.
bool hotkeys_take_event(const SDL_Event *e, std::string *command);
// Gives the shortcuts back to the window system and forgets them. Harmless
// to call twice; call it before the windows are destroyed.
void hotkeys_release(void);

// Auto-repeat of a key held down, for the X11 part and its tests. A repeat
// is either a press while the key is down (detectable auto-repeat) or a
// release and press with the same time stamp (the older form).
typedef struct udtKeyState {
    bool down;
    bool released;          // release_time holds the last release
    uint32_t release_time;  // the window system's milliseconds
} uKeyState;
// A press at time: true for a new press, false for a repeat.
bool key_state_press(uKeyState *s, uint32_t time);
void key_state_release(uKeyState *s, uint32_t time);

#endif
