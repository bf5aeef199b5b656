#include "common/args.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/platform.h"

void FreeArgument(void *arg) {
    uArgument *a = static_cast<uArgument *>(arg);
    if (!a) return;
    free(a->arg);
    free(a);
}

static bool is_bool_word(const char *s) {
    static const char *const words[] = {"true", "false", "yes", "no"};
    for (const char *w : words)
        if (plat_strcasecmp(s, w) == 0) return true;
    return false;
}

static bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "0x" followed by at least one character that is not all hexadecimal.
static bool is_malformed_hex(const char *s) {
    if (strncmp(s, "0x", 2) != 0 || s[2] == '\0') return false;
    for (const char *p = s + 2; *p; p++)
        if (!is_hex_digit(*p)) return true;
    return false;
}

// One classified word; null on allocation failure. The first fitting rule
// decides its flags.
static uArgument *NewArgument(int id, const char *word) {
    uArgument *a = static_cast<uArgument *>(calloc(1, sizeof(uArgument)));
    if (!a) return nullptr;
    a->argc_id = id;
    a->arg = strdup(word);
    if (!a->arg) {
        free(a);
        return nullptr;
    }
    size_t len = strlen(word);
    if (word[0] == '-') {
        a->is_switch = true;
    } else if (is_bool_word(word)) {
        a->is_bool = true;
    } else if (len >= 2 && (word[0] == '"' || word[0] == '\'') && word[len - 1] == word[0]) {
        a->is_string = true;
        memmove(a->arg, a->arg + 1, len - 2);
        a->arg[len - 2] = '\0';
    } else if (is_malformed_hex(word)) {
        a->is_id = true;
    } else {
        a->is_num = true;
        a->is_id = true;
    }
    return a;
}

DList *ArgsToDList(int argc, char **args) {
    DList *lst = NewDList(FreeArgument);
    if (!lst) return nullptr;
    for (int i = 1; i < argc; i++) {
        if (!args[i] || args[i][0] == '\0') continue;
        uArgument *a = NewArgument(i, args[i]);
        if (a && dlist_ins_next(lst, lst->tail, a) != 0) FreeArgument(a);
    }
    return lst;
}

static int count_rows(const uSwitch *sw) {
    int n = 0;
    while (sw[n].opt) n++;
    return n;
}

// Runs the table over the words; true when every word was accepted. uses[]
// counts how often each row matched.
static bool match_words(void *dataObj, DList *lst, uSwitch *sw, unsigned char *uses) {
    for (DLElement *e = lst->head; e; e = e->next) {
        uArgument *word = static_cast<uArgument *>(e->data);
        if (!word->is_switch) return false;  // arguments only come as followers of an option
        int row = 0;
        while (sw[row].opt && strcmp(sw[row].opt, word->arg) != 0) row++;
        if (!sw[row].opt) continue;  // unknown switches are ignored
        if (!sw[row].follower) {
            if (sw[row].func && !sw[row].func(dataObj, word, nullptr)) return false;
        } else {
            uArgument *next = e->next ? static_cast<uArgument *>(e->next->data) : nullptr;
            if (!next || next->is_switch) {
                printf("%s requires an argument\n", sw[row].opt);
                return false;
            }
            e = e->next;
            if (sw[row].func && !sw[row].func(dataObj, word, next)) {
                printf("%s requires an valid argument (or its already set)\n", sw[row].opt);
                return false;
            }
        }
        if (uses[row] < 255) uses[row]++;
    }
    return true;
}

bool ProcessArgs(void *dataObj, DList *lst, uSwitch *sw) {
    if (!lst || !sw) return false;
    int rows = count_rows(sw);
    unsigned char *reqs = static_cast<unsigned char *>(calloc(static_cast<size_t>(rows) + 4, 1));
    if (!reqs) return false;
    bool ok = match_words(dataObj, lst, sw, reqs);
    for (int i = 0; ok && i < rows; i++) {
        if (sw[i].required && reqs[i] == 0) {
            // With no word or a single one the program explains itself.
            if (lst->size > 1) printf("Required parameter %s missing\n", sw[i].opt);
            ok = false;
        }
    }
    fflush(stdout);
    free(reqs);
    return ok;
}

static const char *program_name(const char *name) {
    if (!name) return "";
    // A separator in the first position does not count.
    for (size_t i = strlen(name); i > 1; i--)
        if (name[i - 1] == '/' || name[i - 1] == '\\') return name + i;
    return name;
}

void SyntaxArgs(void *dataObj, const char *name, uSwitch *sw) {
    size_t width = 0;
    int rows = count_rows(sw);
    for (int i = 0; i < rows; i++) {
        size_t w = strlen(sw[i].opt) + (sw[i].parm ? 1 + strlen(sw[i].parm) : 0);
        if (w > width) width = w;
    }
    width += 2;
    printf("\n%s [OPTIONS]\n\nWhere options are;\n\n", program_name(name));
    fflush(stdout);
    for (int i = 0; i < rows; i++) {
        int printed = sw[i].parm ? printf("%s %s", sw[i].opt, sw[i].parm) : printf("%s", sw[i].opt);
        for (size_t col = printed > 0 ? static_cast<size_t>(printed) : 0; col < width; col++) putchar(' ');
        printf(" %s\n", sw[i].help ? sw[i].help : "");
    }
    printf("\n");
    if (sw[rows].func) sw[rows].func(dataObj, nullptr, nullptr);
    fflush(stdout);
}
