// Encodings of the texts a user writes into a game file: UTF-8 where a value
// is UTF-8, Latin-1 (ISO 8859-1) otherwise. Each value is judged on its own,
// so one file may mix both. Nothing here looks at the process locale, and
// nothing keeps state.
#ifndef TICKBOARD_TEXT_ENCODING_H
#define TICKBOARD_TEXT_ENCODING_H

#include <cstddef>

// True when the len bytes at s are well-formed UTF-8 as RFC 3629 has it: no
// overlong form, no UTF-16 surrogate (U+D800 to U+DFFF), nothing above
// U+10FFFF, no sequence cut short or left without its lead byte. No bytes
// at all are valid.
bool utf8_valid(const char *s, size_t len);

// True when the string is valid UTF-8 and holds at least one byte above 127:
// such a value is read as UTF-8. Any other value (pure ASCII, or bytes that
// are no UTF-8) is read as Latin-1; ASCII reads the same either way. False
// for null.
bool text_is_utf8(const char *s);

// The string in UTF-8, as a new heap string the caller frees with free(): a
// copy when text_is_utf8(s) or s is ASCII, else s read as Latin-1 and
// converted. Null for null, or when memory runs out.
char *text_to_utf8(const char *s);

// The characters of the UTF-8 string s that Latin-1 has (U+0001 to U+00FF),
// each as its one Latin-1 byte, in order, as a new heap string the caller
// frees with free(). Characters above U+00FF, and bytes that begin no valid
// sequence, are left out. Null for null, or when memory runs out.
char *utf8_latin1_subset(const char *s);

#endif
