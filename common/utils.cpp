/*
 * Provides small locale-free helpers for text, numbers and bytes. The number parsers form a chain,
 * each adding one rule to the one below it. scan_digits reads a digit run against a bound.
 * parse_digits also requires the run to end the text. parse_plain_decimal also refuses leading
 * zeros. parse_port_number bounds the value to 65535. The quote helpers share is_quoted, so both
 * strip one matching pair of single or double quotes.
 */
#include "common/utils.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

size_t fsize(FILE *fp) {
    // The current position is restored after measuring; any failure gives 0.
    long here = ftell(fp);
    if (here < 0) return 0;  // not seekable: no size to tell
    if (fseek(fp, 0, SEEK_END) != 0) return 0;
    long end = ftell(fp);
    fseek(fp, here, SEEK_SET);
    return end < 0 ? 0 : static_cast<size_t>(end);
}

char *uppercase(char *s) {
    if (!s) return s;
    // Only ASCII letters change, whatever the locale.
    for (char *p = s; *p; p++)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    return s;
}

char *lowercase(char *s) {
    if (!s) return s;
    for (char *p = s; *p; p++)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    return s;
}

int ascii_casecmp(const char *a, const char *b) {
    for (;; a++, b++) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        // Stops at the first difference or at the shared NUL; equal strings give 0.
        if (ca != cb || ca == 0) return ca - cb;
    }
}

// A value above max is refused rather than cut to fit.
bool scan_digits(const char *text, uint64_t max, uint64_t *value, const char **end) {
    uint64_t v = 0;
    bool fits = true;
    const char *p = text;
    while (p != nullptr && *p >= '0' && *p <= '9') {
        uint64_t digit = static_cast<uint64_t>(*p - '0');
        // The check happens before the multiply. With max 65535 and v 6553, the digit 5 fits
        // because (65535-5)/10 is 6553, but the digit 6 does not because 6552 is below 6553.
        if (digit > max || v > (max - digit) / 10) fits = false;
        v = v * 10 + digit;
        p++;
    }
    *value = v;
    *end = p;
    // An empty digit run is refused even though *value and *end are set.
    return fits && p != text;
}

bool parse_digits(const char *text, uint64_t max, uint64_t *value) {
    uint64_t v = 0;
    const char *end = nullptr;
    if (text == nullptr || !scan_digits(text, max, &v, &end) || *end != '\0') return false;
    *value = v;
    return true;
}

bool parse_plain_decimal(const char *text, uint32_t max, uint32_t *value) {
    uint64_t v = 0;
    // "0" passes, but "007" is refused.
    if (text == nullptr || (text[0] == '0' && text[1] != '\0') || !parse_digits(text, max, &v)) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

bool parse_port_number(const char *text, uint16_t *port) {
    uint32_t value = 0;
    if (!parse_plain_decimal(text, 65535, &value)) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

bool looks_like_ipv6_address(const char *text) {
    if (!text) return false;
    size_t len = strlen(text);
    bool bracketed = len >= 2 && text[0] == '[' && text[len - 1] == ']';
    if (bracketed) {
        text++;
        len -= 2;
    }
    const char *zone = static_cast<const char *>(memchr(text, '%', len));
    if (zone) len = static_cast<size_t>(zone - text);
    size_t colons = 0;
    for (size_t i = 0; i < len; i++) {
        char c = text[i];
        if (c == ':')
            colons++;
        else if (!isxdigit(static_cast<unsigned char>(c)) && c != '.')
            return false;
    }
    return colons >= 2;
}

// Reverses the byte order, turning 0x11223344 into 0x44332211.
uint32_t SwapBE(uint32_t x) { return (x >> 24) | ((x >> 8) & 0x0000FF00u) | ((x << 8) & 0x00FF0000u) | (x << 24); }

// True when s (of length len) is wrapped in one pair of equal quotes.
static bool is_quoted(const char *s, size_t len) {
    return len >= 2 && (s[0] == '"' || s[0] == '\'') && s[len - 1] == s[0];
}

char *QuotedStringToNewString(const char *s) {
    if (!s) return nullptr;
    size_t len = strlen(s);
    // calloc zeroes the buffer, so the copy below needs no terminator of its own.
    char *out = static_cast<char *>(calloc(len + 4, 1));
    if (!out) return nullptr;
    if (is_quoted(s, len))
        memcpy(out, s + 1, len - 2);
    else
        memcpy(out, s, len);
    return out;
}

char *QuotedStringUpdatedToString(char *s) {
    if (!s) return s;
    size_t len = strlen(s);
    if (is_quoted(s, len)) {
        // Moves the inner len-2 characters left by one, so "'ab'" becomes "ab" in the same buffer.
        memmove(s, s + 1, len - 2);
        s[len - 2] = '\0';
    }
    return s;
}

uint32_t ascii_parse_hexnumber(const char *s) {
    if (!s || !*s) return 0;
    if (s[0] == '#') return static_cast<uint32_t>(strtoul(s + 1, nullptr, 16));
    // "#ff" and "0x1f" are read as hex, giving 255 and 31; anything else is read as decimal, so
    // "12" gives 12.
    if (s[1] == 'x') return static_cast<uint32_t>(strtoul(s + 2, nullptr, 16));
    return static_cast<uint32_t>(strtoul(s, nullptr, 10));
}
