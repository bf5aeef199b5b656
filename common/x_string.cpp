/*
 * Implements the dynamic string: a calloc'd record holding a length and a calloc'd buffer of
 * length plus kPad bytes, so the text is always followed by zero bytes. Every constructor goes
 * through String_AllocSize. Slicing, padding, trimming and joining copy into a fresh string
 * through slice, justify or join, so their inputs are left alone. The in-place concatenations
 * build a joined copy and then move its buffer into self with take_buffer. The helpers text_of and
 * length_of let most operations read a null or bufferless string as empty.
 */
#include "common/x_string.h"

#include <cstdlib>
#include <cstring>

// Every buffer ends in at least this many zero bytes.
static constexpr size_t kPad = 4;

// calloc gives length 0 and a null buffer, which text_of and length_of read as empty.
pString String_Create(void) { return static_cast<pString>(calloc(1, sizeof(udtString))); }

pString String_AllocSize(int size) {
    // A negative size gives an empty string rather than failing.
    if (size < 0) size = 0;
    pString s = String_Create();
    if (!s) return nullptr;
    // calloc zeroes the whole buffer, so the kPad bytes after the text are zero; size 5 allocates
    // 9 bytes.
    s->data = static_cast<uint8_t *>(calloc(static_cast<size_t>(size) + kPad, 1));
    if (!s->data) {
        free(s);
        return nullptr;
    }
    s->length = size;
    return s;
}

pString String_from_cnstring(const char *str, size_t length) {
    if (!str) return nullptr;
    // length bytes are copied as they are, zero bytes included; the padding after them stays zero.
    pString s = String_AllocSize(static_cast<int>(length));
    if (s) memcpy(s->data, str, length);
    return s;
}

pString String_from_cstring(const char *str) { return str ? String_from_cnstring(str, strlen(str)) : nullptr; }

pString String_copy(pString self) {
    // A string without a buffer gives null here, not an empty copy.
    if (!self || !self->data) return nullptr;
    return String_from_cnstring(reinterpret_cast<const char *>(self->data), static_cast<size_t>(self->length));
}

// Returning null lets callers write s = String_Destroy(s) and drop the freed pointer in one step.
pString String_Destroy(pString self) {
    if (self) {
        free(self->data);
        free(self);
    }
    return nullptr;
}

char *String_get_data(pString self) { return self ? reinterpret_cast<char *>(self->data) : nullptr; }

int String_get_length(pString self) { return self ? self->length : 0; }

void String_set_length(pString self, int rhs) {
    if (self) self->length = rhs;
}

void String_set_data(pString self, uint8_t *rhs) {
    if (self) self->data = rhs;
}

// Text and length of s, treating null (or no buffer) as empty.
static const uint8_t *text_of(pString s) {
    // Four zero bytes, so a comparison that reads up to a zero byte stops at once on an empty
    // text.
    static const uint8_t empty[kPad] = {0, 0, 0, 0};
    return s && s->data ? s->data : empty;
}

static int length_of(pString s) { return s && s->data ? s->length : 0; }

static pString slice(pString self, int start, int amount) {
    return String_from_cnstring(reinterpret_cast<const char *>(text_of(self)) + start, static_cast<size_t>(amount));
}

int String_index_from(pString self, uint8_t c, int index) {
    // An index equal to the length is accepted and simply finds nothing.
    if (!self || index < 0 || index > length_of(self)) return -1;
    const uint8_t *t = text_of(self);
    for (int i = index; i < length_of(self); i++)
        if (t[i] == c) return i;
    return -1;
}

pString String_left(pString self, int amount) {
    int len = length_of(self);
    if (amount <= 0) return String_AllocSize(0);
    // The amount is clamped to the length: the left 5 of "abc" is "abc".
    return slice(self, 0, amount < len ? amount : len);
}

pString String_mid(pString self, int start, int amount) {
    int len = length_of(self);
    // Start may equal the length, which yields an empty string; mid("hello", 3, 10) clamps to 2
    // bytes and gives "lo".
    if (start < 0 || start > len || amount <= 0) return String_AllocSize(0);
    return slice(self, start, amount < len - start ? amount : len - start);
}

pString String_right(pString self, int amount) {
    int len = length_of(self);
    if (amount <= 0) return String_AllocSize(0);
    int n = amount < len ? amount : len;
    // right("hello", 2): n is 2 and the slice starts at 5 - 2 = 3, giving "lo".
    return slice(self, len - n, n);
}

// Pads the text with blanks to amount bytes, before or after it; never cuts.
static pString justify(pString self, int amount, bool blanks_first) {
    int len = length_of(self);
    // A text already longer than amount is copied whole.
    if (amount < len) return slice(self, 0, len);
    pString s = String_AllocSize(amount);
    if (!s) return nullptr;
    int pad = amount - len;
    // For "ab" padded to 5, pad is 3: blanks after give "ab   ", blanks first give "   ab".
    memset(s->data + (blanks_first ? 0 : len), ' ', static_cast<size_t>(pad));
    memcpy(s->data + (blanks_first ? pad : 0), text_of(self), static_cast<size_t>(len));
    return s;
}

// String_rjust puts the blanks after the text and String_ljust puts them before, as justify's flag
// is passed.
pString String_rjust(pString self, int amount) { return justify(self, amount, false); }

pString String_ljust(pString self, int amount) { return justify(self, amount, true); }

// A new string of a's text followed by blen bytes of b.
static pString join(pString a, const uint8_t *b, int blen) {
    int alen = length_of(a);
    pString s = String_AllocSize(alen + blen);
    if (!s) return nullptr;
    memcpy(s->data, text_of(a), static_cast<size_t>(alen));
    memcpy(s->data + alen, b, static_cast<size_t>(blen));
    return s;
}

// Moves joined's buffer into self and frees the rest of joined.
static pString take_buffer(pString self, pString joined) {
    if (!joined) return self;  // out of memory: self stays as it was
    // The old buffer can be freed only now, because join has finished reading from it.
    free(self->data);
    self->data = joined->data;
    self->length = joined->length;
    free(joined);
    return self;
}

pString String_cat(pString s1, pString s2) { return join(s1, text_of(s2), length_of(s2)); }

pString String_cat2this(pString self, pString s2) {
    if (!self) return nullptr;
    // self's text is copied before its buffer is replaced, so adding a string to itself works:
    // "ab" becomes "abab".
    return take_buffer(self, String_cat(self, s2));
}

pString String_catascii(pString s1, const char *s2) {
    // Unlike String_cat, a null or bufferless s1 gives null instead of counting as empty.
    if (!s1 || !s1->data) return nullptr;
    // A null s2 appends nothing.
    const char *t = s2 ? s2 : "";
    return join(s1, reinterpret_cast<const uint8_t *>(t), static_cast<int>(strlen(t)));
}

pString String_catascii2this(pString self, const char *s2) {
    if (!self) return nullptr;
    const char *t = s2 ? s2 : "";
    return take_buffer(self, join(self, reinterpret_cast<const uint8_t *>(t), static_cast<int>(strlen(t))));
}

// A zero byte counts as blank, so the trims also strip zero bytes at the edges.
bool String_isspace(uint8_t c) { return c == 0 || c == '\t' || c == '\n' || c == '\v' || c == '\r' || c == ' '; }

pString String_ltrim(pString self) {
    int len = length_of(self);
    const uint8_t *t = text_of(self);
    int start = 0;
    while (start < len && String_isspace(t[start])) start++;
    // An all-blank text leaves start equal to len and gives an empty string.
    return slice(self, start, len - start);
}

pString String_rtrim(pString self) {
    int end = length_of(self);
    const uint8_t *t = text_of(self);
    while (end > 0 && String_isspace(t[end - 1])) end--;
    return slice(self, 0, end);
}

pString String_trim(pString self) {
    // The right-trimmed copy is only an intermediate; it is freed once the left trim has copied
    // from it.
    pString right = String_rtrim(self);
    if (!right) return nullptr;
    pString both = String_ltrim(right);
    String_Destroy(right);
    return both;
}

// Only A to Z are folded; bytes above 127 compare as they are, whatever the locale.
static int fold(uint8_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Compares two NUL-terminated texts; stops at the first zero byte.
static bool same_text(const uint8_t *a, const uint8_t *b, bool ignore_case) {
    // Lengths are not consulted: a text with an inner zero byte, such as "ab\0c", compares equal
    // to "ab".
    for (;; a++, b++) {
        int ca = ignore_case ? fold(*a) : *a;
        int cb = ignore_case ? fold(*b) : *b;
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

bool String_compare_case_sensitive(pString self, pString that) {
    // A null on either side is unequal, even when both are null.
    if (!self || !that) return false;
    return same_text(text_of(self), text_of(that), false);
}

bool String_compare_case_insensitive(pString self, pString that) {
    if (!self || !that) return false;
    return same_text(text_of(self), text_of(that), true);
}

bool String_compare_case_sensitive_ascii(pString self, const char *s2) {
    if (!self || !s2) return false;
    return same_text(text_of(self), reinterpret_cast<const uint8_t *>(s2), false);
}

bool String_compare_case_insensitive_ascii(pString self, const char *s2) {
    if (!self || !s2) return false;
    return same_text(text_of(self), reinterpret_cast<const uint8_t *>(s2), true);
}
