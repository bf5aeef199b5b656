#include "common/args.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/logwrite.h"
#include "common/utils.h"

void FreeArgument(void *arg) {
    uArgument *a = static_cast<uArgument *>(arg);
    if (!a) return;
    free(a->arg);
    free(a);
}

static bool is_bool_word(const char *s) {
    static const char *const words[] = {"true", "false", "yes", "no"};
    for (const char *w : words)
        if (ascii_casecmp(s, w) == 0) return true;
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

// A short option is one dash and one character ("-p"): its value may be
// glued on directly, while a long one needs "=" before it ("--allow=...").
static bool is_short_option(const char *opt) {
    return opt[0] == '-' && opt[1] != '-' && opt[1] != '\0' && opt[2] == '\0';
}

// The value glued to opt in word, or null when word is not opt with a value
// glued on.
static const char *glued_value(const char *word, const char *opt) {
    size_t n = strlen(opt);
    if (strncmp(word, opt, n) != 0 || word[n] == '\0') return nullptr;
    const char *rest = word + n;
    if (*rest == '=')
        rest++;
    else if (!is_short_option(opt))
        return nullptr;
    return *rest != '\0' ? rest : nullptr;
}

// The warning for one option word that matches no row.
static std::string unknown_word_warning(const char *word, const uSwitch *sw) {
    std::string quoted = std::string("'") + word + "' is not an option";
    // The longest option that fits wins, so "--allow=x" is not taken for a
    // shorter option.
    const uSwitch *glued = nullptr;
    for (const uSwitch *row = sw; row->opt; row++) {
        if (row->follower && glued_value(word, row->opt) && (!glued || strlen(row->opt) > strlen(glued->opt)))
            glued = row;
    }
    if (glued) return quoted + "; write " + glued->opt + " " + glued_value(word, glued->opt) + "\n";
    for (const uSwitch *row = sw; row->opt; row++) {
        size_t n = strlen(row->opt);
        if (!row->follower && strncmp(word, row->opt, n) == 0 && word[n] == '=')
            return quoted + "; " + row->opt + " takes no value\n";
    }
    for (const uSwitch *row = sw; row->opt; row++) {
        if (ascii_casecmp(word, row->opt) == 0) return quoted + "; write " + row->opt + "\n";
    }
    return quoted + " and is ignored\n";
}

std::vector<std::string> UnknownOptionWarnings(const DList *lst, const uSwitch *sw) {
    std::vector<std::string> warnings;
    if (!lst || !sw) return warnings;
    for (const DLElement *e = lst->head; e; e = e->next) {
        const uArgument *word = static_cast<const uArgument *>(e->data);
        if (!word->is_switch) continue;
        const uSwitch *row = sw;
        while (row->opt && strcmp(row->opt, word->arg) != 0) row++;
        if (!row->opt) {
            warnings.push_back(unknown_word_warning(word->arg, sw));
            continue;
        }
        // The argument of an option is its value, not a word of its own.
        const DLElement *next = e->next;
        if (row->follower && next && !static_cast<const uArgument *>(next->data)->is_switch) e = next;
    }
    return warnings;
}

void WarnUnknownOptions(const DList *lst, const uSwitch *sw) {
    for (const std::string &line : UnknownOptionWarnings(lst, sw)) LOG_INFO_MSG("%s", line.c_str());
}

bool take_debug_switch(int argc, char **argv) {
    bool debug = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--debug") == 0) {
            argv[i][0] = '\0';
            debug = true;
        }
    }
    return debug;
}
