// Dynamic string: a heap text with its length, always followed by at least
// four zero bytes. Nearly every operation returns a new string the caller
// releases with String_Destroy and leaves its inputs alone; only the
// "2this" operations and the setters change their first argument.
// A null string counts as empty wherever it is accepted.
#ifndef TICKBOARD_X_STRING_H
#define TICKBOARD_X_STRING_H

#include <cstddef>
#include <cstdint>

typedef struct udtString {
    int length;
    uint8_t *data;
} udtString;
typedef udtString *pString;

pString String_Create(void);
pString String_AllocSize(int size);
pString String_from_cstring(const char *str);
pString String_from_cnstring(const char *str, size_t length);
pString String_copy(pString self);
pString String_Destroy(pString self);  // always returns null

char *String_get_data(pString self);
int String_get_length(pString self);
void String_set_length(pString self, int rhs);
void String_set_data(pString self, uint8_t *rhs);

int String_index_from(pString self, uint8_t c, int index);
pString String_left(pString self, int amount);
pString String_mid(pString self, int start, int amount);
pString String_right(pString self, int amount);
pString String_rjust(pString self, int amount);
pString String_ljust(pString self, int amount);

pString String_cat(pString s1, pString s2);
pString String_cat2this(pString self, pString s2);
pString String_catascii(pString s1, const char *s2);
pString String_catascii2this(pString self, const char *s2);

bool String_isspace(uint8_t c);
pString String_ltrim(pString self);
pString String_rtrim(pString self);
pString String_trim(pString self);

bool String_compare_case_sensitive(pString self, pString that);
bool String_compare_case_insensitive(pString self, pString that);
bool String_compare_case_sensitive_ascii(pString self, const char *s2);
bool String_compare_case_insensitive_ascii(pString self, const char *s2);

#endif
