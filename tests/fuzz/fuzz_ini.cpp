// Fuzz target: INI text read into a document, saved to a file and read back.
// The reread document must hold the same groups, items and values in the
// same order, and the same closing comments; any difference aborts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ini.h"

namespace {

// Path of the single temporary file that every input is saved to and reread from.
// LLVMFuzzerInitialize sets it once, and it is empty until then.
std::string save_path;

// Registered with atexit, so the save file is deleted when the fuzzer exits. It does nothing while
// save_path is still empty.
void remove_save_file() {
    if (!save_path.empty()) unlink(save_path.c_str());
}

// Two nulls count as equal and a null never equals a non-null; otherwise the bytes are compared. A
// value that turns into null in the round trip is therefore caught even when the other side is
// empty text.
bool same_text(const char *a, const char *b) {
    if (a == nullptr || b == nullptr) return a == b;
    return strcmp(a, b) == 0;
}

// Prints both sides, with "(null)" in place of null pointers, then aborts so the fuzzer keeps the
// input as a crash.
void report(const char *what, const char *a, const char *b) {
    fprintf(stderr, "round trip changed %s: \"%s\" became \"%s\"\n", what, a ? a : "(null)", b ? b : "(null)");
    abort();
}

// A group with no item list counts as zero items. The counts are compared first, so the lockstep
// walk below ends on both lists at once. Names and values are compared pair by pair in list order,
// so reordered items also fail.
void compare_items(const uINIGroup *g1, const uINIGroup *g2) {
    int n1 = g1->lstItems ? g1->lstItems->size : 0;
    int n2 = g2->lstItems ? g2->lstItems->size : 0;
    if (n1 != n2) report("the item count of a group", g1->name, g2->name);
    if (n1 == 0) return;
    DLElement *e1 = g1->lstItems->head, *e2 = g2->lstItems->head;
    for (; e1 != nullptr && e2 != nullptr; e1 = e1->next, e2 = e2->next) {
        auto *i1 = static_cast<const uINIItem *>(e1->data);
        auto *i2 = static_cast<const uINIItem *>(e2->data);
        if (!same_text(i1->name, i2->name)) report("an item name", i1->name, i2->name);
        if (!same_text(i1->value, i2->value)) report("a value", i1->value, i2->value);
    }
}

// The comment lines after the last item, which a save writes at the end.
void compare_closing_comments(const INIFILE *a, const INIFILE *b) {
    // A missing list counts as zero lines, the same rule the group and item comparisons use.
    int n1 = a->lstTrailing ? a->lstTrailing->size : 0;
    int n2 = b->lstTrailing ? b->lstTrailing->size : 0;
    if (n1 != n2) {
        fprintf(stderr, "round trip changed the closing comment count: %d became %d\n", n1, n2);
        abort();
    }
    if (n1 == 0) return;
    for (DLElement *e1 = a->lstTrailing->head, *e2 = b->lstTrailing->head; e1 != nullptr && e2 != nullptr;
         e1 = e1->next, e2 = e2->next) {
        auto *c1 = static_cast<const char *>(e1->data);
        auto *c2 = static_cast<const char *>(e2->data);
        if (!same_text(c1, c2)) report("a closing comment", c1, c2);
    }
}

// Checks the closing comments, then the group count, then each group's name and items pair by
// pair. The first difference aborts.
void compare(const INIFILE *a, const INIFILE *b) {
    compare_closing_comments(a, b);
    int n1 = a->lstGroups ? a->lstGroups->size : 0;
    int n2 = b->lstGroups ? b->lstGroups->size : 0;
    if (n1 != n2) {
        fprintf(stderr, "round trip changed the group count: %d became %d\n", n1, n2);
        abort();
    }
    if (n1 == 0) return;
    DLElement *e1 = a->lstGroups->head, *e2 = b->lstGroups->head;
    for (; e1 != nullptr && e2 != nullptr; e1 = e1->next, e2 = e2->next) {
        auto *g1 = static_cast<const uINIGroup *>(e1->data);
        auto *g2 = static_cast<const uINIGroup *>(e2->data);
        if (!same_text(g1->name, g2->name)) report("a group name", g1->name, g2->name);
        compare_items(g1, g2);
    }
}

}  // namespace

// Creates the save file once, under TMPDIR or else /tmp. The descriptor is closed because INI_save
// and INI_load work by path. If the file cannot be created, the run aborts before any input.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base ? base : "/tmp") + "/tickboard-fuzz-ini-XXXXXX";
    // mkstemp replaces the trailing XXXXXX in place, so tmpl holds the real file name afterwards.
    int fd = mkstemp(&tmpl[0]);
    if (fd < 0) abort();
    close(fd);
    save_path = tmpl;
    atexit(remove_save_file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // INI_loadbuff takes a 32-bit length, so larger inputs are skipped rather than cut short by
    // the cast.
    if (size > UINT32_MAX) return 0;
    INIFILE *first = INI_loadbuff(reinterpret_cast<const char *>(data), static_cast<uint32_t>(size));
    // Text the parser rejects is not a round-trip failure.
    if (first == nullptr) return 0;
    // Once a document has loaded, a failed save or reread is treated as a crash.
    if (INI_save(save_path.c_str(), first) != 0) {
        fprintf(stderr, "could not save to %s\n", save_path.c_str());
        abort();
    }
    INIFILE *second = INI_load(save_path.c_str());
    if (second == nullptr) {
        fprintf(stderr, "could not reread %s\n", save_path.c_str());
        abort();
    }
    compare(first, second);
    // Both documents are freed only after compare, which walks their lists.
    INI_unload(second);
    INI_unload(first);
    return 0;
}
