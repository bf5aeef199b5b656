// The spelling of a keyboard shortcut: modifiers joined with "+", then one
// key, as the game file's [tickboard_hotkeys] section writes them
// ("ctrl+alt+d", "shift+F9"). Names ignore letter case; the modifiers come
// in any order, each at most once; blanks around a name are ignored. Nothing
// here touches the window system.
#ifndef TICKBOARD_SERVER_SHORTCUT_H
#define TICKBOARD_SERVER_SHORTCUT_H

#include <cstdint>
#include <string>

// Modifier bits of uShortcut::mods.
constexpr uint32_t SHORTCUT_CTRL = 1;
constexpr uint32_t SHORTCUT_ALT = 2;
constexpr uint32_t SHORTCUT_SHIFT = 4;
constexpr uint32_t SHORTCUT_SUPER = 8;  // the Windows key

// Keys. Letters and digits are their lower-case ASCII codes ('a', '7');
// the others follow in ranges and named entries.
enum eShortcutKey {
    eKEY_NONE = 0,
    eKEY_F1 = 0x100,    // eKEY_F1 + n - 1 is Fn, n from 1 to 24
    eKEY_KP_0 = 0x120,  // eKEY_KP_0 + n is the keypad's digit n
    eKEY_KP_PLUS = 0x130,
    eKEY_KP_MINUS,
    eKEY_KP_MULTIPLY,
    eKEY_KP_DIVIDE,
    eKEY_KP_ENTER,
    eKEY_KP_PERIOD,
    eKEY_SPACE,
    eKEY_INSERT,
    eKEY_DELETE,
    eKEY_HOME,
    eKEY_END,
    eKEY_PAGEUP,
    eKEY_PAGEDOWN,
    eKEY_UP,
    eKEY_DOWN,
    eKEY_LEFT,
    eKEY_RIGHT,
    eKEY_PAUSE,
    eKEY_SCROLLLOCK,
};
constexpr int SHORTCUT_F_KEYS = 24;

typedef struct udtShortcut {
    uint32_t mods;  // SHORTCUT_* bits
    int key;        // eShortcutKey, or a letter or digit
} uShortcut;

// Reads a shortcut. True with *out filled; false with *reason set to why
// (for the user: it names the offending part) and *out untouched.
bool parse_shortcut(const char *text, uShortcut *out, std::string *reason);
// The key's name as the README's table spells it ("d", "F9", "kp_plus");
// "?" for no key.
std::string shortcut_key_name(int key);
bool same_shortcut(const uShortcut &a, const uShortcut &b);

#endif
