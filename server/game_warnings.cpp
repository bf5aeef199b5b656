// Warnings about game file values that are not of their key's form, names no
// command can reach and counts that do not match the sections.
#include "server/game_warnings.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "common/logwrite.h"
#include "common/utils.h"
#include "server/game_document.h"

namespace {

const char *file_name(void) { return game_document_path(); }

void warn_value(const char *group, const char *key, const char *value, const char *what, const char *used) {
    LOG_INFO_MSG("Warning: %s: [%s] %s = %s %s; using %s instead\n", file_name(), group, key, value, what, used);
}

// The value as written: the stored value or, when a "#" right after the "="
// made it empty ("colour = #FF0000"), the text from that "#". A "#" followed
// by a blank ("size = # later") is a comment and leaves the key absent.
const char *written_value(INIFILE *ini, const char *group, const char *key) {
    const char *value = INI_get(ini, group, key);
    if (value != nullptr) return value;
    const char *comment = INI_get_line_comment(ini, group, key);
    if (comment == nullptr || comment[1] == '\0' || comment[1] == ' ' || comment[1] == '\t') return nullptr;
    return comment;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The number a plain text spells: decimal digits, or "0x" and hexadecimal
// digits. False for any other text and for a number past 64 bits.
bool plain_unsigned(const char *text, uint64_t *value) {
    uint64_t v = 0;
    const char *p = text;
    uint64_t base = 10;
    if (p[0] == '0' && p[1] == 'x') {
        base = 16;
        p += 2;
    }
    if (*p == '\0') return false;
    for (; *p != '\0'; p++) {
        int digit = base == 16 ? hex_digit(*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
        if (digit < 0) return false;
        if (v > (UINT64_MAX - static_cast<uint64_t>(digit)) / base) return false;
        v = v * base + static_cast<uint64_t>(digit);
    }
    *value = v;
    return true;
}

// True when text is an optional "-" and decimal digits within the signed
// 64-bit range, or "0x" and hexadecimal digits within 64 bits.
bool plain_signed(const char *text) {
    uint64_t magnitude = 0;
    if (text[0] == '0' && text[1] == 'x') return plain_unsigned(text, &magnitude);
    bool negative = text[0] == '-';
    const char *digits = negative ? text + 1 : text;
    if (digits[0] == '0' && digits[1] == 'x') return false;
    return plain_unsigned(digits, &magnitude) && magnitude <= static_cast<uint64_t>(INT64_MAX) + (negative ? 1 : 0);
}

bool in_range(const char *text, uint64_t minimum, uint64_t maximum) {
    uint64_t v = 0;
    return plain_unsigned(text, &v) && v >= minimum && v <= maximum;
}

bool starts_with_nocase(const char *text, const std::string &start) {
    for (size_t i = 0; i < start.size(); i++) {
        char a = text[i];
        char b = start[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b || a == '\0') return false;
    }
    return true;
}

// The number N of a bracketed section name "[<start>N]" as digits and as a
// number, N written as the loader forms it (decimal, no leading zero); false
// for any other name.
bool section_number(const char *bracketed, const std::string &start, std::string *digits, uint64_t *n) {
    if (bracketed[0] != '[' || !starts_with_nocase(bracketed + 1, start)) return false;
    *digits = bracketed + 1 + start.size();
    if (digits->size() < 2 || digits->back() != ']') return false;
    digits->pop_back();
    if (digits->size() > 1 && (*digits)[0] == '0') return false;
    if (digits->find_first_not_of("0123456789") != std::string::npos) return false;
    // Past 64 bits is past any count too.
    if (!plain_unsigned(digits->c_str(), n)) *n = UINT64_MAX;
    return true;
}

}  // namespace

uint32_t checked_number(INIFILE *ini, const char *group, const char *key, uint32_t minimum, uint32_t maximum,
                        uint32_t def) {
    uint32_t used = INI_get_unumber(ini, group, key, minimum, maximum, def);
    const char *value = written_value(ini, group, key);
    if (value != nullptr && !in_range(value, minimum, maximum)) {
        char what[64];
        char shown[16];
        snprintf(what, sizeof(what), "is not a number from %u to %u", minimum, maximum);
        snprintf(shown, sizeof(shown), "%u", used);
        warn_value(group, key, value, what, shown);
    }
    return used;
}

uint32_t checked_colour(INIFILE *ini, const char *group, const char *key, uint32_t def) {
    uint32_t used = INI_get_unumber(ini, group, key, 0, 0xFFFFFF, def);
    const char *value = written_value(ini, group, key);
    if (value != nullptr && !in_range(value, 0, 0xFFFFFF)) {
        char shown[16];
        snprintf(shown, sizeof(shown), "0x%06X", used);
        warn_value(group, key, value, "is not a colour 0xRRGGBB", shown);
    }
    return used;
}

bool checked_bool(INIFILE *ini, const char *group, const char *key, bool def) {
    bool used = INI_get_bool(ini, group, key, def);
    const char *value = written_value(ini, group, key);
    if (value != nullptr && ascii_casecmp(value, "yes") != 0 && ascii_casecmp(value, "no") != 0 &&
        ascii_casecmp(value, "true") != 0 && ascii_casecmp(value, "false") != 0)
        warn_value(group, key, value, "is not yes or no", used ? "yes" : "no");
    return used;
}

uint64_t checked_milliseconds(INIFILE *ini, const char *group, const char *key, uint64_t (*reader)(const char *),
                              uint64_t maximum) {
    uint64_t used = reader(INI_get(ini, group, key));
    const char *value = written_value(ini, group, key);
    if (value != nullptr && !in_range(value, 0, maximum)) {
        char what[64] = "is not a number of milliseconds";
        if (maximum != UINT64_MAX)
            snprintf(what, sizeof(what), "is not a number of milliseconds up to %" PRIu64, maximum);
        char shown[24];
        snprintf(shown, sizeof(shown), "%" PRIu64, used);
        warn_value(group, key, value, what, shown);
    }
    return used;
}

int64_t checked_whole_number(INIFILE *ini, const char *group, const char *key, int64_t (*reader)(const char *)) {
    int64_t used = reader(INI_get(ini, group, key));
    const char *value = written_value(ini, group, key);
    if (value != nullptr && !plain_signed(value)) {
        char shown[24];
        snprintf(shown, sizeof(shown), "%" PRId64, used);
        warn_value(group, key, value, "is not a whole number", shown);
    }
    return used;
}

void warn_unreachable_name(const char *group, const char *name) {
    if (name == nullptr || strchr(name, '|') == nullptr) return;
    LOG_INFO_MSG(
        "Warning: %s: [%s] name = %s holds \"|\", which ends a name in a command, so no command can reach it\n",
        file_name(), group, name);
}

void warn_count_mismatch(INIFILE *ini, const char *holder, const char *key, uint32_t count, const char *prefix,
                         const char *kind) {
    std::string start = std::string(prefix) + kind + "_";
    std::string label = holder != nullptr ? std::string("[") + holder + "] " + key : std::string(key);

    std::string missing;
    for (uint32_t n = 0; n < count; n++) {
        std::string section = start + std::to_string(n);
        if (INI_has_group(ini, section.c_str())) continue;
        missing += (missing.empty() ? "[" : ", [") + section + "]";
    }
    if (!missing.empty())
        LOG_INFO_MSG("Warning: %s: %s = %u but there is no %s\n", file_name(), label.c_str(), count, missing.c_str());

    // In number order, each once however often its section repeats.
    std::set<std::pair<uint64_t, std::string>> past;
    for (DLElement *e = ini->lstGroups->head; e != nullptr; e = e->next) {
        std::string digits;
        uint64_t n = 0;
        if (section_number(static_cast<uINIGroup *>(e->data)->name, start, &digits, &n) && n >= count)
            past.insert({n, digits});
    }
    if (past.empty()) return;
    std::string unshown;
    for (const auto &p : past) unshown += (unshown.empty() ? "[" : ", [") + start + p.second + "]";
    LOG_INFO_MSG("Warning: %s: %s = %u, so %s %s not shown\n", file_name(), label.c_str(), count, unshown.c_str(),
                 past.size() == 1 ? "is" : "are");
}
