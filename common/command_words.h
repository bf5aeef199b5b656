// The command words: one table that the server's parser and the client's
// help are both built from. A new word is one row here (and, at most, one
// new argument form in the server's parser).
#ifndef TICKBOARD_COMMON_COMMAND_WORDS_H
#define TICKBOARD_COMMON_COMMAND_WORDS_H

#include <cstddef>
#include <cstdio>

enum eCommands {
    eCMD_NO_OP = 0,
    eCMD_HELLO = 1,
    eCMD_FLUSH = 2,
    eCMD_SHUTDOWN = 3,
    eCMD_STOP_ALL_TIMERS = 4,
    eCMD_START_ALL_TIMERS = 5,
    eCMD_TIMER_START = 6,
    eCMD_TIMER_STOP = 7,
    eCMD_INC_COUNTER = 8,
    eCMD_DEC_COUNTER = 9,
    eCMD_SET_COUNTER = 10,
    eCMD_SET_RANDOM = 11,
    eCMD_CLEAR_COUNTER = 12,
    eCMD_TIMER_RESET = 13,
    eCMD_TIMER_SET = 14,
    eCMD_TIMER_TOGGLE = 15,
    eCMD_COUNTER_ADD = 16,
    eCMD_GET = 17,  // answered to its sender, like hello
    eCMD_LAST = eCMD_GET,
};

// What follows the word. The first four are the forms of the original
// words; the newer words read their numbers strictly (no wrap-around).
enum eArgForm {
    eFORM_WORD = 0,          // the word alone
    eFORM_NAME = 1,          // word|NAME
    eFORM_NUMBER = 2,        // word|NAME|NUMBER
    eFORM_TWO_NUMBERS = 3,   // word|NAME|NUMBER|NUMBER
    eFORM_DELTA = 4,         // word|NAME|DELTA
    eFORM_MILLISECONDS = 5,  // word|NAME|MILLISECONDS
    eFORM_ANY_NAME = 6,      // word|NAME, NAME a counter, a timer or neither
};

// The kind of item a word's NAME is looked up among.
enum eNameKind {
    eNAME_NONE = 0,
    eNAME_TIMER = 1,
    eNAME_COUNTER = 2,
    eNAME_ANY = 3,
};

// The group of the client's help a word is listed in, in help order.
enum eHelpGroup {
    eHELP_HIDDEN = 0,  // not listed (hello, which the client sends itself)
    eHELP_SERVER = 1,
    eHELP_TIMERS = 2,
    eHELP_COUNTERS = 3,
};

struct uCommandWord {
    int op;       // eCommands
    const char *word;
    int form;     // eArgForm
    int kind;     // eNameKind
    int group;    // eHelpGroup
    const char *usage;  // what follows the word in the help line
    const char *help;   // the help line's text after " - "
};

// Every word, in the order the client's help lists them.
extern const uCommandWord command_words[];
extern const size_t command_word_count;

// The row of a word (exact, case-sensitive); null for no word.
const uCommandWord *find_command_word(const char *word);
// Prints the help's command part: each group's heading and its lines, as
// "WORD<usage> - <help>", each group followed by an empty line.
void print_command_help(FILE *out);

#endif
