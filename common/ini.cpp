#include "common/ini.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/platform.h"
#include "common/utils.h"

// ---- records ---------------------------------------------------------------

static void FreeINIItem(void *p) {
    uINIItem *item = static_cast<uINIItem *>(p);
    if (!item) return;
    FreeDList(item->lstComments);
    free(item->name);
    free(item->value);
    free(item->lineComment);
    free(item);
}

static void FreeINIGroup(void *p) {
    uINIGroup *group = static_cast<uINIGroup *>(p);
    if (!group) return;
    FreeDList(group->lstComments);
    FreeDList(group->lstItems);
    free(group->name);
    free(group);
}

static char *copy_text(const char *s, size_t len) {
    char *out = static_cast<char *>(malloc(len + 1));
    if (!out) return nullptr;
    memcpy(out, s, len);
    out[len] = '\0';
    return out;
}

// A new item owning copies of name and value; null on allocation failure.
static uINIItem *new_item(const char *name, const char *value) {
    uINIItem *item = static_cast<uINIItem *>(calloc(1, sizeof(uINIItem)));
    if (!item) return nullptr;
    item->name = strdup(name);
    item->value = strdup(value ? value : "");
    if (!item->name || !item->value) {
        FreeINIItem(item);
        return nullptr;
    }
    return item;
}

// A new empty group owning a copy of the bracketed name.
static uINIGroup *new_group(const char *bracketed) {
    uINIGroup *group = static_cast<uINIGroup *>(calloc(1, sizeof(uINIGroup)));
    if (!group) return nullptr;
    group->name = strdup(bracketed);
    group->lstItems = NewDList(FreeINIItem);
    if (!group->name || !group->lstItems) {
        FreeINIGroup(group);
        return nullptr;
    }
    return group;
}

// Appends data to list; on failure releases it with release and returns false.
static bool append_or_free(DList *list, void *data, DList_Destroy_Callback release) {
    if (dlist_ins_next(list, list->tail, data) == 0) return true;
    release(data);
    return false;
}

static bool same_name(const char *a, const char *b) { return ascii_casecmp(a, b) == 0; }

static uINIGroup *find_group(INIFILE *f, const char *group) {
    std::string bracketed = std::string("[") + group + "]";
    for (DLElement *e = f->lstGroups->head; e; e = e->next) {
        uINIGroup *g = static_cast<uINIGroup *>(e->data);
        if (same_name(g->name, bracketed.c_str())) return g;
    }
    return nullptr;
}

static uINIItem *find_item(uINIGroup *g, const char *key) {
    for (DLElement *e = g->lstItems->head; e; e = e->next) {
        uINIItem *item = static_cast<uINIItem *>(e->data);
        if (same_name(item->name, key)) return item;
    }
    return nullptr;
}

// ---- reading ---------------------------------------------------------------

// The C locale's white space; bytes of 0x80 and above never count.
static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

static void rtrim(std::string &s) {
    size_t n = s.size();
    while (n > 0 && is_blank(s[n - 1])) n--;
    s.resize(n);
}

// Walks text honouring quotes and backslashes. Returns the position of the
// first "#" outside quotes (or of the first "=" when stop_at_equals), or npos.
static size_t QuotedName(const std::string &text, bool stop_at_equals) {
    bool dq = false, sq = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\\') {
            i++;  // pass over the next character; at the end this ends the scan
        } else if (c == '"') {
            dq = !dq;
        } else if (c == '\'') {
            sq = !sq;
        } else if (c == '#' && !dq && !sq) {
            return i;
        } else if (c == '=' && stop_at_equals) {
            return i;
        }
    }
    return std::string::npos;
}

struct ParseState {
    INIFILE *doc;
    uINIGroup *group;  // current group, null before the first header
    DList *pending;    // comment lines waiting for their group or item
};

static void keep_comment(ParseState &st, const std::string &text) {
    if (!st.pending && !(st.pending = NewDList(free))) return;
    char *copy = copy_text(text.data(), text.size());
    if (copy) append_or_free(st.pending, copy, free);
}

// One line's text (without its line end and cut at any NUL).
static void parse_line(ParseState &st, const std::string &line) {
    size_t start = 0;
    while (start < line.size() && is_blank(line[start])) start++;
    if (start == line.size()) return;
    std::string text = line.substr(start);
    if (text[0] == '#') {
        keep_comment(st, text);
        return;
    }

    std::string name, value, comment;
    size_t cut = QuotedName(text, true);
    if (cut == std::string::npos) {
        name = text;
    } else if (text[cut] == '#') {
        name = text.substr(0, cut);
        comment = text.substr(cut);
    } else {
        name = text.substr(0, cut);
        value = text.substr(cut + 1);
        size_t hash = QuotedName(value, false);
        if (hash != std::string::npos) {
            comment = value.substr(hash);
            value.resize(hash);
        }
        size_t lead = 0;
        while (lead < value.size() && is_blank(value[lead])) lead++;
        value.erase(0, lead);
    }
    if (name.empty()) return;
    rtrim(name);
    rtrim(value);
    rtrim(comment);

    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
        uINIGroup *g = new_group(name.c_str());
        if (!g || !append_or_free(st.doc->lstGroups, g, FreeINIGroup)) return;
        g->lstComments = st.pending;
        st.pending = nullptr;
        st.group = g;
        return;
    }
    if (!st.group) return;  // text before the first header
    uINIItem *item = new_item(name.c_str(), value.c_str());
    if (!item || !append_or_free(st.group->lstItems, item, FreeINIItem)) return;
    item->lstComments = st.pending;
    st.pending = nullptr;
    if (!comment.empty()) item->lineComment = strdup(comment.c_str());
}

// Lines may be of any length: the line text is collected in a growing string.
static void INI_ParseBuff(const uint8_t *buff, uint32_t len, INIFILE *f) {
    ParseState st{f, nullptr, nullptr};
    std::string line;
    uint32_t pos = 0;
    // Left in place, the mark would glue itself to the first group's name.
    if (len >= 3 && buff[0] == 0xEF && buff[1] == 0xBB && buff[2] == 0xBF) {
        f->bom = true;
        pos = 3;
    }
    while (pos < len) {
        uint32_t end = pos;
        while (end < len && buff[end] != '\r' && buff[end] != '\n') end++;
        const char *text = reinterpret_cast<const char *>(buff + pos);
        const void *nul = memchr(text, '\0', end - pos);
        size_t textlen = nul ? static_cast<size_t>(static_cast<const char *>(nul) - text) : end - pos;
        line.assign(text, textlen);
        if (!line.empty()) parse_line(st, line);
        // CR, LF or CR LF end a line; the buffer's end ends the last one.
        pos = end;
        if (pos < len && buff[pos] == '\r') {
            pos++;
            if (pos < len && buff[pos] == '\n') pos++;
        } else if (pos < len) {
            pos++;
        }
    }
    // Comments after the last item close the document, so a save keeps them.
    if (st.pending) {
        FreeDList(f->lstTrailing);
        f->lstTrailing = st.pending;
    }
}

// Reads the rest of fp (at most its size) and parses it into f.
static void INI_ParseFile(FILE *fp, INIFILE *f) {
    long here = ftell(fp);
    size_t size = fsize(fp);
    uint8_t *buf = static_cast<uint8_t *>(calloc(size + 16, 1));
    if (!buf) return;
    size_t got = fread(buf, 1, size, fp);
    if (got > UINT32_MAX) got = UINT32_MAX;
    INI_ParseBuff(buf, static_cast<uint32_t>(got), f);
    free(buf);
    if (here >= 0) fseek(fp, here, SEEK_SET);
}

INIFILE *INI_EmptyINF(void) {
    INIFILE *f = static_cast<INIFILE *>(calloc(1, sizeof(INIFILE)));
    if (!f) return nullptr;
    f->lstGroups = NewDList(FreeINIGroup);
    if (!f->lstGroups) {
        free(f);
        return nullptr;
    }
    return f;
}

void INI_unload(INIFILE *f) {
    if (!f) return;
    FreeDList(f->lstGroups);
    FreeDList(f->lstTrailing);
    free(f);
}

INIFILE *INI_loadbuff(const char *buff, uint32_t len) {
    INIFILE *f = INI_EmptyINF();
    if (f && buff) INI_ParseBuff(reinterpret_cast<const uint8_t *>(buff), len, f);
    return f;
}

INIFILE *INI_load_filepointer(FILE *fp) {
    INIFILE *f = INI_EmptyINF();
    if (f && fp) INI_ParseFile(fp, f);
    return f;
}

INIFILE *INI_load(const char *fname) {
    if (!fname) return nullptr;
    FILE *fp = plat_fopen(fname, "rb");
    if (!fp) return nullptr;
    INIFILE *f = INI_load_filepointer(fp);
    fclose(fp);
    return f;
}

// ---- writing ---------------------------------------------------------------

static bool SaveComments(FILE *fp, DList *comments) {
    if (!comments) return true;
    for (DLElement *e = comments->head; e; e = e->next)
        if (fprintf(fp, "%s\n", static_cast<char *>(e->data)) < 0) return false;
    return true;
}

static bool write_document(FILE *fp, INIFILE *f) {
    if (f->bom && fputs("\xEF\xBB\xBF", fp) < 0) return false;
    for (DLElement *ge = f->lstGroups->head; ge; ge = ge->next) {
        uINIGroup *g = static_cast<uINIGroup *>(ge->data);
        if (!SaveComments(fp, g->lstComments) || fprintf(fp, "%s\n", g->name) < 0) return false;
        for (DLElement *ie = g->lstItems->head; ie; ie = ie->next) {
            uINIItem *item = static_cast<uINIItem *>(ie->data);
            if (!SaveComments(fp, item->lstComments) || fprintf(fp, "%s = %s\n", item->name, item->value) < 0)
                return false;
        }
        if (fputs("\n", fp) < 0) return false;
    }
    return SaveComments(fp, f->lstTrailing);
}

// The document goes to a hidden temporary file beside the target,
// ".NAME.tmp-XXXXXX", that replaces it only once every byte is on disk, so a
// failed save (full disk, size limit, crash) never leaves the user's file
// cut short. A successful save clears the temporary files that interrupted
// saves of the same file left.
int INI_save(const char *fname, INIFILE *f) {
    if (!fname || !f) {
        errno = EINVAL;
        return 1;
    }
    std::string target = plat_save_target(fname);
    std::string tmp;
    FILE *fp = plat_create_temp_beside(target.c_str(), &tmp);
    if (!fp) return 1;
    // Each step keeps the first reason it failed for.
    errno = 0;
    int err = 0;
    if (!write_document(fp, f)) err = errno ? errno : EIO;
    if (!err && (!plat_sync(fp) || ferror(fp))) err = errno ? errno : EIO;
    if (fclose(fp) != 0 && !err) err = errno ? errno : EIO;
    if (!err && !plat_replace(tmp.c_str(), target.c_str())) err = errno ? errno : EIO;
    if (err) {
        plat_remove(tmp.c_str());
        errno = err;
        return 1;
    }
    plat_remove_temp_leftovers(target.c_str());
    return 0;
}

// ---- changing and looking up -----------------------------------------------

void INI_UpdateItem(INIFILE *f, const char *group, const char *key, const char *val) {
    if (!f || !group || !key) return;
    uINIGroup *g = find_group(f, group);
    if (g) {
        uINIItem *item = find_item(g, key);
        if (item) {
            char *copy = strdup(val ? val : "");
            if (copy) {
                free(item->value);
                item->value = copy;
            }
            return;
        }
        item = new_item(key, val);
        if (item) append_or_free(g->lstItems, item, FreeINIItem);
        return;
    }
    std::string bracketed = std::string("[") + group + "]";
    g = new_group(bracketed.c_str());
    if (!g) return;
    uINIItem *item = new_item(key, val);
    if (!item || !append_or_free(g->lstItems, item, FreeINIItem)) {
        FreeINIGroup(g);
        return;
    }
    append_or_free(f->lstGroups, g, FreeINIGroup);
}

// The first item of that name in the first group of that name, or null.
static uINIItem *lookup(INIFILE *ini, const char *group, const char *item) {
    if (!ini || !group || !item) return nullptr;
    uINIGroup *g = find_group(ini, group);
    return g ? find_item(g, item) : nullptr;
}

char *INI_get(INIFILE *ini, const char *group, const char *item) {
    uINIItem *it = lookup(ini, group, item);
    if (!it || it->value[0] == '\0') return nullptr;
    return it->value;
}

const char *INI_get_line_comment(INIFILE *ini, const char *group, const char *item) {
    uINIItem *it = lookup(ini, group, item);
    return it ? it->lineComment : nullptr;
}

// The C library's unsigned long conversion as on a 32-bit long: a minus
// negates modulo 2^32 and an overflow gives 4294967295.
static uint32_t parse_u32(const char *s, int base) {
    const char *p = s;
    while (is_blank(*p)) p++;
    bool negative = *p == '-';
    errno = 0;
    unsigned long long r = strtoull(s, nullptr, base);
    if (errno == ERANGE) return UINT32_MAX;
    unsigned long long magnitude = negative ? 0ULL - r : r;
    if (magnitude > UINT32_MAX) return UINT32_MAX;
    uint32_t m = static_cast<uint32_t>(magnitude);
    return negative ? 0u - m : m;
}

static uint32_t value_number(const char *v) {
    if (v[0] == '0' && v[1] == 'x') return parse_u32(v + 2, 16);
    return parse_u32(v, 10);
}

uint32_t INI_get_unumber(INIFILE *ini, const char *group, const char *item, uint32_t minimum, uint32_t maximum,
                         uint32_t def) {
    const char *v = INI_get(ini, group, item);
    if (!v) return def;
    uint32_t r = value_number(v);
    if (r < minimum) r = minimum;
    if (r > maximum) r = maximum;
    return r;
}

int32_t INI_get_number(INIFILE *ini, const char *group, const char *item, int32_t minimum, int32_t maximum,
                       int32_t def) {
    const char *v = INI_get(ini, group, item);
    if (!v) return def;
    int32_t r = static_cast<int32_t>(value_number(v));
    if (r < minimum) r = minimum;
    if (r > maximum) r = maximum;
    return r;
}

bool INI_get_bool(INIFILE *ini, const char *group, const char *item, bool def) {
    const char *v = INI_get(ini, group, item);
    if (!v) return def;
    return same_name(v, "true") || same_name(v, "yes");
}

char *INI_get_string(INIFILE *ini, const char *group, const char *item, const char *def) {
    const char *v = INI_get(ini, group, item);
    if (!v) v = def;
    return v ? strdup(v) : nullptr;
}

char *INI_getcopy(INIFILE *ini, const char *group, const char *item) {
    const char *v = INI_get(ini, group, item);
    return v ? strdup(v) : nullptr;
}

uint16_t INI_section_item_count(INIFILE *ini, const char *group) {
    if (!ini || !group) return 0;
    uINIGroup *g = find_group(ini, group);
    if (!g) return 0;
    return g->lstItems->size > 0xF000 ? 65535 : static_cast<uint16_t>(g->lstItems->size);
}

bool INI_has_group(INIFILE *ini, const char *group) { return ini && group && find_group(ini, group) != nullptr; }
