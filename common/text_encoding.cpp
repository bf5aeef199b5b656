// UTF-8 checks and the Latin-1 conversions of common/text_encoding.h.
#include "common/text_encoding.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Length of the well-formed UTF-8 sequence at p (at most `left` bytes
// available) with its code point in *cp; 0 when p begins none. The ranges of
// the second byte keep out overlong forms, surrogates and code points above
// U+10FFFF.
size_t sequence_at(const unsigned char *p, size_t left, uint32_t *cp) {
    if (left == 0) return 0;
    unsigned char b = p[0];
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    size_t n;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;  // a continuation byte, C0, C1 or F5 to FF
    }
    if (left < n || p[1] < low || p[1] > high) return 0;
    uint32_t value = b & (0x7F >> n);
    for (size_t i = 1; i < n; i++) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    *cp = value;
    return n;
}

}  // namespace

bool utf8_valid(const char *s, size_t len) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    size_t i = 0;
    while (i < len) {
        uint32_t cp;
        size_t n = sequence_at(p + i, len - i, &cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool text_is_utf8(const char *s) {
    if (s == nullptr) return false;
    size_t len = strlen(s);
    bool high = false;
    for (size_t i = 0; i < len && !high; i++) high = static_cast<unsigned char>(s[i]) > 127;
    return high && utf8_valid(s, len);
}

char *text_to_utf8(const char *s) {
    if (s == nullptr) return nullptr;
    size_t len = strlen(s);
    if (text_is_utf8(s)) return strdup(s);
    // Latin-1: every byte above 127 becomes two.
    size_t high = 0;
    for (size_t i = 0; i < len; i++) high += static_cast<unsigned char>(s[i]) > 127;
    char *out = static_cast<char *>(malloc(len + high + 1));
    if (out == nullptr) return nullptr;
    char *q = out;
    for (size_t i = 0; i < len; i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            *q++ = static_cast<char>(c);
        } else {
            *q++ = static_cast<char>(0xC0 | (c >> 6));
            *q++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    *q = '\0';
    return out;
}

char *utf8_latin1_subset(const char *s) {
    if (s == nullptr) return nullptr;
    size_t len = strlen(s);
    char *out = static_cast<char *>(malloc(len + 1));
    if (out == nullptr) return nullptr;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    char *q = out;
    size_t i = 0;
    while (i < len) {
        uint32_t cp = 0;
        size_t n = sequence_at(p + i, len - i, &cp);
        if (n == 0) {
            i++;
            continue;
        }
        if (cp <= 0xFF) *q++ = static_cast<char>(cp);
        i += n;
    }
    *q = '\0';
    return out;
}
