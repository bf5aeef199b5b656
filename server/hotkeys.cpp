// Keyboard shortcuts: reading and checking the [tickboard_hotkeys] section,
// and taking the shortcuts from the window system (X11 or Windows).
#include "server/hotkeys.h"

#include <SDL_syswm.h>

#include <vector>

#include "common/logwrite.h"
#include "common/utils.h"
#include "common/wire.h"
#include "server/items.h"
#include "server/protocol.h"
#include "server/shortcut.h"

#if defined(_WIN32)
#include <windows.h>
#ifndef MOD_NOREPEAT
// Defined here only when windows.h leaves it out.
#define MOD_NOREPEAT 0x4000
#endif
#elif defined(TICKBOARD_X11)
// Selects the X11 branch below; a Windows build takes the Windows branch even when TICKBOARD_X11
// is set.
#define TB_HOTKEYS_X11 1
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace {

// Compared, brackets included, with each group name as the INI reader stores it, ignoring ASCII
// case.
constexpr const char *HOTKEYS_GROUP = "[tickboard_hotkeys]";

// One loaded shortcut. Its index in hotkeys is also its Windows hotkey id minus one and its slot
// in the X11 serial tables.
struct uHotkey {
    std::string spelling;  // the key as the game file writes it
    // The datagram text handed back by hotkeys_take_event when the shortcut fires.
    std::string command;
    uShortcut shortcut = {0, eKEY_NONE};
    bool taken = false;  // grabbed or registered
    // Repeat tracking, read and written only by the X11 press path; on Windows MOD_NOREPEAT stops
    // repeats instead.
    uKeyState state = {false, false, 0};
#ifdef TB_HOTKEYS_X11
    // 0 when no key of the keyboard gives the symbol; such a shortcut is never grabbed.
    KeyCode keycode = 0;
    unsigned int mask = 0;  // the X modifier bits of shortcut.mods
#endif
};

// The table is in file order, across every [tickboard_hotkeys] group, and lives from hotkeys_load
// to hotkeys_release.
std::vector<uHotkey> hotkeys;

void log_off(const char *why) { LOG_INFO_MSG("Keyboard shortcuts are off: %s\n", why); }

void log_held(const uHotkey &h) {
    LOG_INFO_MSG("Warning: keyboard shortcut '%s' is held by another program; it is off, the other shortcuts work\n",
                 h.spelling.c_str());
}

void log_taken(void) {
    // Counts only the shortcuts the window system actually gave, so the log shows, for example, 3
    // of 4.
    size_t taken = 0;
    for (const uHotkey &h : hotkeys)
        if (h.taken) taken++;
    LOG_INFO_MSG("Keyboard shortcuts taken: %u of %u\n", static_cast<unsigned>(taken),
                 static_cast<unsigned>(hotkeys.size()));
}

// Checks a shortcut's command the way a datagram of that text would be
// parsed, against the loaded items. False with the reason.
bool check_command(const std::string &text, std::string *reason) {
    // The length check runs before anything is copied into datax. After it, the text goes through
    // receive_datagram and parse_command, the same path a network datagram takes.
    if (text.size() > static_cast<size_t>(DATAGRAM_SIZE)) {
        *reason = "the command is longer than the " + std::to_string(DATAGRAM_SIZE) + " bytes of a datagram";
        return false;
    }
    // cmdHead, namedItem and valStart point into this buffer, so each reason string is built from
    // them before the function returns.
    char datax[RECEIVE_BUFFER_SIZE];
    char *cmdHead, *namedItem, *valStart;
    receive_datagram(reinterpret_cast<const uint8_t *>(text.data()), static_cast<int>(text.size()), datax, &cmdHead,
                     &namedItem, &valStart);
    uCommandDetail detail;
    parse_command(&detail, cmdHead, namedItem, valStart);
    // Both commands reply to whoever sent them, and a key press has no sender.
    if (detail.op == eCMD_HELLO || detail.op == eCMD_GET) {
        *reason = "'" + text + "' answers a sender, and a key press has none";
        return false;
    }
    // Relies on the enum order: every op above eCMD_NO_OP is a real command.
    if (detail.op > eCMD_NO_OP) return true;
    // A negative op means the command word itself is unknown. Otherwise the word parsed but the
    // command did not; for example, "counter_inc|deaths" with no counter or timer named deaths
    // takes the second branch.
    if (detail.op < 0) {
        *reason = "'" + text + "' is not a command: no command word '" + cmdHead + "'";
    } else if (namedItem != nullptr && *namedItem != 0 && NamedCounterToIndex(namedItem) < 0 &&
               NamedTimerToIndex(namedItem) < 0) {
        *reason = "'" + text + "' names no item of the show: no counter or timer is named '" + namedItem + "'";
    } else {
        *reason = "'" + text + "' is not a valid " + cmdHead + " command";
    }
    return false;
}

// Reads one entry into h; false with the reason.
bool read_entry(const uINIItem *item, uHotkey *h, std::string *reason) {
    // Both strings are kept before parsing so later messages can name the shortcut as the file
    // spells it.
    h->spelling = item->name;
    h->command = item->value;
    if (!parse_shortcut(item->name, &h->shortcut, reason)) return false;
    // Compares parsed shortcuts, so two different spellings of one key combination still collide.
    // Only entries already accepted are checked.
    for (const uHotkey &other : hotkeys) {
        if (same_shortcut(other.shortcut, h->shortcut)) {
            *reason = "the same shortcut as '" + other.spelling + "'";
            return false;
        }
    }
    // The command is checked last, after the key is known to be valid and new.
    return check_command(h->command, reason);
}

// Why the current video driver has no global shortcuts; null when it might.
const char *driver_reason(std::string *buf) {
    // The result is either a literal or buf's text, so the caller must keep buf alive while using
    // it.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return "no video driver runs";
#if defined(_WIN32)
    const char *own = "windows";
#else
    const char *own = "x11";
#endif
    // Only the platform's own driver, matched ignoring ASCII case, can take global keys.
    if (ascii_casecmp(driver, own) == 0) return nullptr;
    if (ascii_casecmp(driver, "wayland") == 0) return "Wayland lets no program take keys for the whole desktop";
    *buf = std::string("the ") + driver + " video driver has no keys for the whole desktop";
    return buf->c_str();
}

#if defined(_WIN32)

// ---- Windows: RegisterHotKey -------------------------------------------------

HWND hotkey_window = nullptr;

// Windows virtual-key codes for letters are the uppercase ASCII codes, so 'd' becomes 'D'. Digits
// are their ASCII codes, and F keys and keypad digits run consecutively. Unknown keys give 0.
UINT vk_of(int key) {
    if (key >= 'a' && key <= 'z') return static_cast<UINT>('A' + (key - 'a'));
    if (key >= '0' && key <= '9') return static_cast<UINT>(key);
    if (key >= eKEY_F1 && key < eKEY_F1 + SHORTCUT_F_KEYS) return static_cast<UINT>(VK_F1 + (key - eKEY_F1));
    if (key >= eKEY_KP_0 && key <= eKEY_KP_0 + 9) return static_cast<UINT>(VK_NUMPAD0 + (key - eKEY_KP_0));
    switch (key) {
    case eKEY_KP_PLUS:
        return VK_ADD;
    case eKEY_KP_MINUS:
        return VK_SUBTRACT;
    case eKEY_KP_MULTIPLY:
        return VK_MULTIPLY;
    case eKEY_KP_DIVIDE:
        return VK_DIVIDE;
    case eKEY_KP_ENTER:
        return VK_RETURN;
    case eKEY_KP_PERIOD:
        return VK_DECIMAL;
    case eKEY_SPACE:
        return VK_SPACE;
    case eKEY_INSERT:
        return VK_INSERT;
    case eKEY_DELETE:
        return VK_DELETE;
    case eKEY_HOME:
        return VK_HOME;
    case eKEY_END:
        return VK_END;
    case eKEY_PAGEUP:
        return VK_PRIOR;
    case eKEY_PAGEDOWN:
        return VK_NEXT;
    case eKEY_UP:
        return VK_UP;
    case eKEY_DOWN:
        return VK_DOWN;
    case eKEY_LEFT:
        return VK_LEFT;
    case eKEY_RIGHT:
        return VK_RIGHT;
    case eKEY_PAUSE:
        return VK_PAUSE;
    case eKEY_SCROLLLOCK:
        return VK_SCROLL;
    default:
        return 0;
    }
}

UINT windows_mods(uint32_t mods) {
    // MOD_NOREPEAT is always set, so a held key sends one WM_HOTKEY. Example: ctrl+alt gives
    // MOD_NOREPEAT | MOD_CONTROL | MOD_ALT.
    UINT m = MOD_NOREPEAT;
    if (mods & SHORTCUT_CTRL) m |= MOD_CONTROL;
    if (mods & SHORTCUT_ALT) m |= MOD_ALT;
    if (mods & SHORTCUT_SHIFT) m |= MOD_SHIFT;
    if (mods & SHORTCUT_SUPER) m |= MOD_WIN;
    return m;
}

void platform_grab(const SDL_SysWMinfo &info) {
    if (info.subsystem != SDL_SYSWM_WINDOWS) {
        log_off("the window system is not Windows");
        return;
    }
    // Registers on SDL's window handle, so WM_HOTKEY arrives in that window's message queue.
    hotkey_window = info.info.win.window;
    for (size_t i = 0; i < hotkeys.size(); i++) {
        uHotkey &h = hotkeys[i];
        // Ids from 1, so that the message's wParam is the index plus one.
        if (RegisterHotKey(hotkey_window, static_cast<int>(i + 1), windows_mods(h.shortcut.mods),
                           vk_of(h.shortcut.key))) {
            h.taken = true;
            continue;
        }
        // Read straight after the failed call, before any other API call can overwrite it.
        DWORD error = GetLastError();
        if (error == ERROR_HOTKEY_ALREADY_REGISTERED)
            log_held(h);
        else
            LOG_INFO_MSG("Warning: keyboard shortcut '%s' cannot be taken (Windows error %lu); it is off\n",
                         h.spelling.c_str(), static_cast<unsigned long>(error));
    }
    // SDL drops SDL_SYSWMEVENT by default; without enabling it, no press would reach
    // hotkeys_take_event. It is enabled even when no shortcut was taken.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    log_taken();
}

// wParam carries the id given at registration; for example, wParam 3 selects hotkeys[2]. Ids that
// are out of range, or belong to a shortcut that was not taken, are ignored.
uHotkey *platform_press(const SDL_SysWMmsg *msg) {
    if (msg->subsystem != SDL_SYSWM_WINDOWS || msg->msg.win.msg != WM_HOTKEY) return nullptr;
    size_t id = static_cast<size_t>(msg->msg.win.wParam);
    if (id < 1 || id > hotkeys.size() || !hotkeys[id - 1].taken) return nullptr;
    return &hotkeys[id - 1];
}

void platform_release(void) {
    // Unregisters only the ids that registration accepted, under the same index plus one.
    for (size_t i = 0; i < hotkeys.size(); i++)
        if (hotkeys[i].taken) UnregisterHotKey(hotkey_window, static_cast<int>(i + 1));
    hotkey_window = nullptr;
}

#elif defined(TB_HOTKEYS_X11)

// ---- X11: passive grabs on the root window -------------------------------------

Display *display = nullptr;
// 0 while nothing is grabbed.
Window root = 0;
// Defaults used until read_modifier_map finds this keyboard's real Alt and Super bits.
unsigned int alt_mask = Mod1Mask;
unsigned int super_mask = Mod4Mask;
// The lock modifiers a grab must not depend on, in every combination.
std::vector<unsigned int> lock_combinations;
// Serials of the requests refused while grabbing.
std::vector<unsigned long> refused;

// Lowercase letter symbols are used; a-z and 0-9 are consecutive X keysyms, as are F1 onward and
// the keypad digits. Unknown keys give NoSymbol.
KeySym keysym_of(int key) {
    if (key >= 'a' && key <= 'z') return XK_a + static_cast<KeySym>(key - 'a');
    if (key >= '0' && key <= '9') return XK_0 + static_cast<KeySym>(key - '0');
    if (key >= eKEY_F1 && key < eKEY_F1 + SHORTCUT_F_KEYS) return XK_F1 + static_cast<KeySym>(key - eKEY_F1);
    if (key >= eKEY_KP_0 && key <= eKEY_KP_0 + 9) return XK_KP_0 + static_cast<KeySym>(key - eKEY_KP_0);
    switch (key) {
    case eKEY_KP_PLUS:
        return XK_KP_Add;
    case eKEY_KP_MINUS:
        return XK_KP_Subtract;
    case eKEY_KP_MULTIPLY:
        return XK_KP_Multiply;
    case eKEY_KP_DIVIDE:
        return XK_KP_Divide;
    case eKEY_KP_ENTER:
        return XK_KP_Enter;
    case eKEY_KP_PERIOD:
        return XK_KP_Decimal;
    case eKEY_SPACE:
        return XK_space;
    case eKEY_INSERT:
        return XK_Insert;
    case eKEY_DELETE:
        return XK_Delete;
    case eKEY_HOME:
        return XK_Home;
    case eKEY_END:
        return XK_End;
    case eKEY_PAGEUP:
        return XK_Prior;
    case eKEY_PAGEDOWN:
        return XK_Next;
    case eKEY_UP:
        return XK_Up;
    case eKEY_DOWN:
        return XK_Down;
    case eKEY_LEFT:
        return XK_Left;
    case eKEY_RIGHT:
        return XK_Right;
    case eKEY_PAUSE:
        return XK_Pause;
    case eKEY_SCROLLLOCK:
        return XK_Scroll_Lock;
    default:
        return NoSymbol;
    }
}

// The modifier bit a key with one of the two symbols sets; 0 when none does.
unsigned int modifier_bit(XModifierKeymap *map, KeySym a, KeySym b) {
    // The map has eight rows of max_keypermod keycodes, and row m is modifier bit m. The first row
    // with a key whose level-0 symbol matches wins; for example, Alt_L in row 3 gives 1 << 3.
    for (int m = 0; m < 8; m++) {
        for (int k = 0; k < map->max_keypermod; k++) {
            KeyCode code = map->modifiermap[m * map->max_keypermod + k];
            if (code == 0) continue;
            KeySym sym = XkbKeycodeToKeysym(display, code, 0, 0);
            if (sym == a || sym == b) return 1u << m;
        }
    }
    return 0;
}

// Where Alt, Super, Num Lock and Scroll Lock sit among the eight modifier
// bits of this keyboard, and the lock combinations to grab.
void read_modifier_map(void) {
    // Reset on every call, so a keyboard whose map lacks Alt or Super falls back to Mod1 and Mod4.
    alt_mask = Mod1Mask;
    super_mask = Mod4Mask;
    // Caps Lock is always LockMask; Num Lock and Scroll Lock stay 0 when no key sets them.
    unsigned int locks[3] = {LockMask, 0, 0};
    XModifierKeymap *map = XGetModifierMapping(display);
    if (map != nullptr) {
        unsigned int bit = modifier_bit(map, XK_Alt_L, XK_Alt_R);
        if (bit != 0) alt_mask = bit;
        bit = modifier_bit(map, XK_Super_L, XK_Super_R);
        if (bit != 0) super_mask = bit;
        locks[1] = modifier_bit(map, XK_Num_Lock, XK_Num_Lock);
        locks[2] = modifier_bit(map, XK_Scroll_Lock, XK_Scroll_Lock);
        XFreeModifiermap(map);
    }
    // A lock bit that shares a bit with a modifier the shortcuts use is left out, or the lock
    // combinations would change the shortcut itself.
    unsigned int used = ShiftMask | ControlMask | alt_mask | super_mask;
    unsigned int all_locks = 0;
    for (unsigned int lock : locks)
        if ((lock & used) == 0) all_locks |= lock;
    // Every subset of the lock bits, none included.
    lock_combinations.clear();
    // Counts down through every subset of all_locks. With two lock bits A < B, it pushes A|B, B, A
    // and then 0, so each shortcut needs four grabs.
    for (unsigned int sub = all_locks;; sub = (sub - 1) & all_locks) {
        lock_combinations.push_back(sub);
        if (sub == 0) break;
    }
}

// Depends on alt_mask and super_mask, so read_modifier_map must run first.
unsigned int x11_mask(uint32_t mods) {
    unsigned int m = 0;
    if (mods & SHORTCUT_CTRL) m |= ControlMask;
    if (mods & SHORTCUT_ALT) m |= alt_mask;
    if (mods & SHORTCUT_SHIFT) m |= ShiftMask;
    if (mods & SHORTCUT_SUPER) m |= super_mask;
    return m;
}

int note_refusal(Display *, XErrorEvent *e) {
    // Records only the serial of the failed request; Xlib ignores the return value.
    refused.push_back(e->serial);
    return 0;
}

// Both ends are inclusive.
bool refused_between(unsigned long first, unsigned long last) {
    for (unsigned long serial : refused)
        if (serial >= first && serial <= last) return true;
    return false;
}

void ungrab(const uHotkey &h) {
    // Must pass the same keycode and mask combinations as the grab, or some grabs would stay
    // behind.
    for (unsigned int locks : lock_combinations) XUngrabKey(display, h.keycode, h.mask | locks, root);
}

void platform_grab(const SDL_SysWMinfo &info) {
    if (info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) {
        log_off("the window system is not X11");
        return;
    }
    display = info.info.x11.display;
    root = DefaultRootWindow(display);
    read_modifier_map();
    // A grab another client holds is refused with an error; those errors
    // come to a handler of ours while the grabs are made, and to SDL's
    // (which would end the program) never.
    XSync(display, False);
    refused.clear();
    XErrorHandler sdl_handler = XSetErrorHandler(note_refusal);
    // Slots of shortcuts that are skipped stay 0 and are never read, because those shortcuts are
    // not taken.
    std::vector<unsigned long> first(hotkeys.size()), last(hotkeys.size());
    for (size_t i = 0; i < hotkeys.size(); i++) {
        uHotkey &h = hotkeys[i];
        h.mask = x11_mask(h.shortcut.mods);
        KeySym sym = keysym_of(h.shortcut.key);
        h.keycode = sym != NoSymbol ? XKeysymToKeycode(display, sym) : 0;
        if (h.keycode == 0) {
            LOG_INFO_MSG("Warning: keyboard shortcut '%s' is off: no key of this keyboard gives %s\n",
                         h.spelling.c_str(), shortcut_key_name(h.shortcut.key).c_str());
            continue;
        }
        // Serial of the first grab. With four combinations starting at serial 100, the span is 100
        // to 103.
        first[i] = XNextRequest(display);
        for (unsigned int locks : lock_combinations)
            XGrabKey(display, h.keycode, h.mask | locks, root, False, GrabModeAsync, GrabModeAsync);
        last[i] = XNextRequest(display) - 1;
        // Marked taken for now; the refusals checked after the next sync may undo it.
        h.taken = true;
    }
    // Waits for the server, so every grab error has reached note_refusal before the check.
    XSync(display, False);
    for (size_t i = 0; i < hotkeys.size(); i++) {
        uHotkey &h = hotkeys[i];
        if (!h.taken || !refused_between(first[i], last[i])) continue;
        // Half a shortcut (working only with some lock on) would puzzle more
        // than none.
        ungrab(h);
        h.taken = false;
        log_held(h);
    }
    // Flushes the ungrabs under our handler before SDL's handler comes back.
    XSync(display, False);
    XSetErrorHandler(sdl_handler);
    refused.clear();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    log_taken();
}

uHotkey *platform_press(const SDL_SysWMmsg *msg) {
    if (msg->subsystem != SDL_SYSWM_X11 || display == nullptr) return nullptr;
    const XEvent *xe = &msg->msg.x11.event;
    // Only events on the root window, where the grabs are, count.
    if ((xe->type != KeyPress && xe->type != KeyRelease) || xe->xkey.window != root) return nullptr;
    const XKeyEvent &k = xe->xkey;
    uint32_t time = static_cast<uint32_t>(k.time);
    // A release updates every taken shortcut on that keycode whatever the modifiers are, so
    // letting go of a combination always ends its held state.
    if (xe->type == KeyRelease) {
        for (uHotkey &h : hotkeys)
            if (h.taken && h.keycode == k.keycode) key_state_release(&h.state, time);
        return nullptr;
    }
    // Lock bits are masked out, so Caps or Num Lock being on still matches. The exact comparison
    // below keeps ctrl+alt+d from firing a ctrl+d shortcut.
    unsigned int mods = k.state & (ShiftMask | ControlMask | alt_mask | super_mask);
    for (uHotkey &h : hotkeys) {
        if (!h.taken || h.keycode != k.keycode || h.mask != mods) continue;
        // Duplicates are refused at load, so at most one shortcut matches. A repeat returns null.
        return key_state_press(&h.state, time) ? &h : nullptr;
    }
    return nullptr;
}

void platform_release(void) {
    // Without a display nothing was grabbed on X11.
    if (display == nullptr) return;
    for (const uHotkey &h : hotkeys)
        if (h.taken) ungrab(h);
    // Sends the ungrabs before the display pointer is dropped.
    XSync(display, False);
    display = nullptr;
    root = 0;
}

#else

void platform_grab(const SDL_SysWMinfo &) { log_off("this build knows no window system's shortcuts"); }

uHotkey *platform_press(const SDL_SysWMmsg *) { return nullptr; }

void platform_release(void) {}

#endif

}  // namespace

bool key_state_press(uKeyState *s, uint32_t time) {
    // Example: a release at 500 followed by a press at 500 is a repeat, while a press at 520 is
    // new, and so is any press while the key is not down.
    bool repeat = s->down || (s->released && s->release_time == time);
    s->down = true;
    s->released = false;
    return !repeat;
}

void key_state_release(uKeyState *s, uint32_t time) {
    s->down = false;
    s->released = true;
    s->release_time = time;
}

bool hotkeys_load(INIFILE *doc, const char *game_file) {
    // Drops earlier grabs and entries first, so every load starts from an empty table.
    hotkeys_release();
    for (DLElement *g = doc != nullptr && doc->lstGroups != nullptr ? doc->lstGroups->head : nullptr; g != nullptr;
         g = g->next) {
        const uINIGroup *group = static_cast<const uINIGroup *>(g->data);
        if (group->name == nullptr || ascii_casecmp(group->name, HOTKEYS_GROUP) != 0 || group->lstItems == nullptr)
            continue;
        for (DLElement *e = group->lstItems->head; e != nullptr; e = e->next) {
            const uINIItem *item = static_cast<const uINIItem *>(e->data);
            // An entry with an empty or missing value counts as absent, not as an error.
            if (item->value == nullptr || *item->value == 0) continue;
            uHotkey h;
            std::string reason;
            if (!read_entry(item, &h, &reason)) {
                LOG_ERROR_MSG("Game file '%s', shortcut '%s': %s\n", game_file != nullptr ? game_file : "", item->name,
                              reason.c_str());
                LOG_INFO_MSG("Error loading game configs\n");
                // A failed load keeps no shortcut; nothing is grabbed at this point, since the
                // release ran first.
                hotkeys.clear();
                return false;
            }
            hotkeys.push_back(h);
        }
    }
    return true;
}

size_t hotkeys_count(void) { return hotkeys.size(); }

void hotkeys_grab(void) {
    // Without shortcuts, nothing is logged.
    if (hotkeys.empty()) return;
    std::string buf;
    const char *why = driver_reason(&buf);
    if (why != nullptr) {
        log_off(why);
        return;
    }
    // Windows registers on this window; X11 uses the display connection behind it.
    SDL_Window *window = first_item_window();
    if (window == nullptr) {
        log_off("the show has no window to take them through");
        return;
    }
    SDL_SysWMinfo info;
    // SDL fills info only when the version field is set first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) {
        buf = std::string("the window system does not say which it is (") + SDL_GetError() + ")";
        log_off(buf.c_str());
        return;
    }
    platform_grab(info);
}

bool hotkeys_take_event(const SDL_Event *e, std::string *command) {
    // Cheap checks come first, so other events never reach the platform code.
    if (e->type != SDL_SYSWMEVENT || e->syswm.msg == nullptr || hotkeys.empty()) return false;
    const uHotkey *h = platform_press(e->syswm.msg);
    if (h == nullptr) return false;
    LOG_DEBUG_MSG("Shortcut %s: %s\n", h->spelling.c_str(), h->command.c_str());
    *command = h->command;
    return true;
}

void hotkeys_release(void) {
    // The platform release runs first because it walks the table to find its ids and grabs.
    platform_release();
    hotkeys.clear();
}
