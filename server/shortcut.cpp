// Reading the spelling of a keyboard shortcut.
#include "server/shortcut.h"

#include <cstdio>
#include <cstring>

#include "common/utils.h"

namespace {

// Pairs a spelling with a number; one shape serves both tables: a SHORTCUT_* bit in
// modifier_names, a key code in key_names.
struct uNamedKey {
    const char *name;
    int key;
};

// Looked up before key_names, so these four names are always modifiers. A part that matches here
// is never tried as a key.
constexpr uNamedKey modifier_names[] = {
    {"ctrl", SHORTCUT_CTRL},
    {"alt", SHORTCUT_ALT},
    {"shift", SHORTCUT_SHIFT},
    {"super", SHORTCUT_SUPER},
};

// Searched both ways: by name in key_of and by code in shortcut_key_name, where the first entry
// holding a code gives its spelling.
constexpr uNamedKey key_names[] = {
    {"kp_plus", eKEY_KP_PLUS},
    {"kp_minus", eKEY_KP_MINUS},
    {"kp_multiply", eKEY_KP_MULTIPLY},
    {"kp_divide", eKEY_KP_DIVIDE},
    {"kp_enter", eKEY_KP_ENTER},
    {"kp_period", eKEY_KP_PERIOD},
    {"space", eKEY_SPACE},
    {"insert", eKEY_INSERT},
    {"delete", eKEY_DELETE},
    {"home", eKEY_HOME},
    {"end", eKEY_END},
    {"pageup", eKEY_PAGEUP},
    {"pagedown", eKEY_PAGEDOWN},
    {"up", eKEY_UP},
    {"down", eKEY_DOWN},
    {"left", eKEY_LEFT},
    {"right", eKEY_RIGHT},
    {"pause", eKEY_PAUSE},
    {"scrolllock", eKEY_SCROLLLOCK},
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// ASCII-only, so the result does not depend on the C locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The modifier bit a name stands for; 0 for none.
uint32_t modifier_of(const std::string &name) {
    for (const uNamedKey &m : modifier_names)
        if (ascii_casecmp(name.c_str(), m.name) == 0) return static_cast<uint32_t>(m.key);
    return 0;
}

// The key a name stands for; eKEY_NONE for none.
int key_of(const std::string &name) {
    // A single character can only be a letter or a digit, and its lower-case ASCII code is the
    // key: "D" and "d" both give 'd'. A lone "f" ends here as the letter, not as an F key.
    if (name.size() == 1) {
        char c = lower(name[0]);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return c;
        return eKEY_NONE;
    }
    uint32_t n = 0;
    // The number after the f is read with SHORTCUT_F_KEYS as its limit, and n >= 1 refuses "F0".
    // For example, "F9" gives n 9 and eKEY_F1 + 8.
    if (lower(name[0]) == 'f' && parse_plain_decimal(name.c_str() + 1, SHORTCUT_F_KEYS, &n) && n >= 1)
        return eKEY_F1 + static_cast<int>(n) - 1;
    // Only the exact form "kp_" plus one digit: "kp_5" gives eKEY_KP_0 + 5. Longer keypad names
    // such as "kp_plus" go on to the table.
    if (name.size() == 4 && ascii_casecmp(name.substr(0, 3).c_str(), "kp_") == 0 && name[3] >= '0' && name[3] <= '9')
        return eKEY_KP_0 + (name[3] - '0');
    for (const uNamedKey &k : key_names)
        if (ascii_casecmp(name.c_str(), k.name) == 0) return k.key;
    return eKEY_NONE;
}

}  // namespace

// Reverses key_of: letters and digits as themselves, F keys with a capital F, keypad digits as
// "kp_N", and other keys by their table spelling. Any other code, eKEY_NONE included, gives "?".
std::string shortcut_key_name(int key) {
    char buf[16];
    if ((key >= 'a' && key <= 'z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
    if (key >= eKEY_F1 && key < eKEY_F1 + SHORTCUT_F_KEYS) {
        snprintf(buf, sizeof(buf), "F%d", key - eKEY_F1 + 1);
        return buf;
    }
    if (key >= eKEY_KP_0 && key <= eKEY_KP_0 + 9) {
        snprintf(buf, sizeof(buf), "kp_%d", key - eKEY_KP_0);
        return buf;
    }
    for (const uNamedKey &k : key_names)
        if (k.key == key) return k.name;
    return "?";
}

bool parse_shortcut(const char *text, uShortcut *out, std::string *reason) {
    // Built up locally and copied to *out only at the end, so a failure leaves *out as it was.
    uShortcut s = {0, eKEY_NONE};
    std::string last_key;
    // A null text is read as empty and fails with "no key given".
    const char *start = text != nullptr ? text : "";
    const char *p = start;
    while (true) {
        const char *end = strchr(p, '+');
        size_t len = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
        std::string name(p, len);
        while (!name.empty() && is_blank(name.back())) name.pop_back();
        size_t lead = 0;
        while (lead < name.size() && is_blank(name[lead])) lead++;
        name.erase(0, lead);
        // An empty part is the whole text only when it is empty and has no '+'. Otherwise a '+'
        // stands at an end or twice in a row, as in "ctrl+" or "ctrl++d".
        if (name.empty()) {
            bool only_part = p == start && end == nullptr;
            *reason = only_part ? "no key given" : "a name is missing: '+' at an end or twice in a row";
            return false;
        }
        uint32_t mod = modifier_of(name);
        int key = mod == 0 ? key_of(name) : eKEY_NONE;
        if (mod == 0 && key == eKEY_NONE) {
            *reason = "unknown key or modifier name '" + name + "'";
            return false;
        }
        // Once the key is taken, any further part fails: "d+ctrl" as a modifier after the key,
        // "a+b" as two keys.
        if (s.key != eKEY_NONE) {
            *reason = mod != 0 ? "modifier '" + name + "' after the key '" + last_key + "'; the key comes last"
                               : "two keys, '" + last_key + "' and '" + name + "'; a shortcut has one";
            return false;
        }
        if (mod != 0) {
            // Names ignore case, so "ctrl+Ctrl+d" repeats a bit and is refused.
            if ((s.mods & mod) != 0) {
                *reason = "modifier '" + name + "' given twice";
                return false;
            }
            s.mods |= mod;
        } else {
            s.key = key;
            last_key = name;
        }
        if (end == nullptr) break;
        p = end + 1;
    }
    // Only modifiers, as in "ctrl+alt".
    if (s.key == eKEY_NONE) {
        *reason = "no key after the modifiers";
        return false;
    }
    *out = s;
    return true;
}

bool same_shortcut(const uShortcut &a, const uShortcut &b) { return a.mods == b.mods && a.key == b.key; }
