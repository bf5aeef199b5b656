// INI document: read INI text into memory, look values up, change them and
// write the document back with its comment lines in place.
//
// Reading, line by line (CR, LF or CR LF end a line; NUL ends a line's text;
// lines of any length are read whole):
//  - blank lines are skipped and not kept;
//  - a line whose first non-blank character is "#" is a comment; comments are
//    attached to the next group header or item and written back before it;
//    comments after the last item are kept as the document's closing
//    comments and written back at the end;
//  - "[name]" starts a group; "name = value" adds an item to the current
//    group; lines before the first group are ignored;
//  - quotes and backslashes are kept in the text; they only stop "#" (and a
//    backslash also "=") from acting. The first "=" splits name and value.
//  - a "#" outside quotes ends the line: the text from it is the item's line
//    comment, which lookups can see but a save does not write back.
// Lookups ignore ASCII letter case and take the first match; duplicate groups
// and items stay separate entries. An empty value counts as absent.
//
// A UTF-8 byte-order mark at the start of the text (Windows Notepad writes
// one) is skipped and remembered, and written back when the document is saved.
//
// Saving writes every group as "[name]", its items as "name = value" and one
// empty line after the group, then the closing comments. The file is replaced atomically: the old file
// stays untouched unless the whole new text was written.
#ifndef TICKBOARD_INI_H
#define TICKBOARD_INI_H

#include <cstdint>
#include <cstdio>

#include "dlist.h"

typedef struct udtINIItem {
    DList *lstComments;  // heap strings, oldest first; null when none
    char *name;
    char *value;        // never null, may be empty
    char *lineComment;  // "#" and the rest of the item's line, trimmed; null when none
} uINIItem;

typedef struct udtINIGroup {
    DList *lstComments;  // heap strings, oldest first; null when none
    char *name;          // with its brackets: "[game]"
    DList *lstItems;     // uINIItem pointers
} uINIGroup;

typedef struct udtINIFILE {
    DList *lstGroups;    // uINIGroup pointers in file order
    bool bom;            // the text began with a UTF-8 byte-order mark, kept on saving
    DList *lstTrailing;  // comment lines after the last item (heap strings); null when none
} INIFILE;

// Every function that returns an INIFILE returns a document the caller
// releases with INI_unload.
INIFILE *INI_load(const char *fname);  // null: no name or file unreadable
INIFILE *INI_load_filepointer(FILE *fp);
INIFILE *INI_loadbuff(const char *buff, uint32_t len);
INIFILE *INI_EmptyINF(void);
void INI_unload(INIFILE *f);

// 0 when the whole document reached fname, 1 otherwise (old file kept, and
// errno tells why). The text goes through a hidden temporary file
// ".NAME.tmp-XXXXXX" in the target's folder; a successful save also removes
// the temporary files of that pattern that interrupted saves left there.
int INI_save(const char *fname, INIFILE *f);

// Sets key in group (no brackets), adding item and group when missing.
void INI_UpdateItem(INIFILE *f, const char *group, const char *key, const char *val);

// The stored value (owned by the document) or null when absent or empty.
char *INI_get(INIFILE *ini, const char *group, const char *item);
// The line comment of the item INI_get looks at (owned by the document), so
// a caller can tell "colour = #FF0000" from a missing colour; null when the
// item is absent or its line had no comment.
const char *INI_get_line_comment(INIFILE *ini, const char *group, const char *item);
uint32_t INI_get_unumber(INIFILE *ini, const char *group, const char *item, uint32_t minimum, uint32_t maximum,
                         uint32_t def);
int32_t INI_get_number(INIFILE *ini, const char *group, const char *item, int32_t minimum, int32_t maximum,
                       int32_t def);
bool INI_get_bool(INIFILE *ini, const char *group, const char *item, bool def);
// Heap copies the caller frees.
char *INI_get_string(INIFILE *ini, const char *group, const char *item, const char *def);
char *INI_getcopy(INIFILE *ini, const char *group, const char *item);
uint16_t INI_section_item_count(INIFILE *ini, const char *group);
// True when the document has the group (no brackets), even an empty one.
bool INI_has_group(INIFILE *ini, const char *group);

#endif
