// Small string and file helpers shared by the support library.
#ifndef TICKBOARD_UTILS_H
#define TICKBOARD_UTILS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Size of the stream in bytes; the stream position is left where it was.
size_t fsize(FILE *fp);
// Change the ASCII letters of s in place; s is returned (null stays null).
char *uppercase(char *s);
char *lowercase(char *s);
// strcasecmp for ASCII letters only, so the answer does not depend on the
// process locale: <0, 0 or >0 as a sorts before, equal to or after b.
int ascii_casecmp(const char *a, const char *b);
// The one digit reader: reads the run of ASCII decimal digits at the start
// of text. *value gets the run's value modulo 2^64, *end the first character
// after the run (text itself when there is no digit). True when the run holds
// at least one digit and its value is at most max (no wrap-around).
bool scan_digits(const char *text, uint64_t max, uint64_t *value, const char **end);
// Decimal digits only, at least one, value 0 to max (leading zeros allowed,
// no wrap-around). False leaves *value alone.
bool parse_digits(const char *text, uint64_t max, uint64_t *value);
// As parse_digits, without leading zeros: the form ports and settings take.
bool parse_plain_decimal(const char *text, uint32_t max, uint32_t *value);
// A port number, 0 to 65535, as parse_plain_decimal reads it.
bool parse_port_number(const char *text, uint16_t *port);
// Whether text is written as an IPv6 address: hexadecimal digits, dots and
// at least two colons, optionally in brackets ("[::1]") and with a zone after
// "%" ("fe80::1%eth0"). A host name, an IPv4 address or "host:port" is not.
// The form is checked, not the value.
bool looks_like_ipv6_address(const char *text);
// Reverse the byte order of a 32-bit value.
uint32_t SwapBE(uint32_t x);
// Remove one pair of matching surrounding double or single quotes.
// QuotedStringToNewString returns a new zero-filled heap string of
// length + 4 bytes (caller frees; null for null); the other works in place.
char *QuotedStringToNewString(const char *s);
char *QuotedStringUpdatedToString(char *s);
// Hexadecimal after a leading "#" or when the second character is "x",
// decimal otherwise.
uint32_t ascii_parse_hexnumber(const char *s);

#endif
