// Command-line option parser: classifies the words of a command line,
// matches them against a program's option table, calls the table's handlers,
// checks required options and prints the help laid out from the same table.
// Everything the parser prints goes to standard output; the warnings about
// option words a table does not know go to standard error.
#ifndef TICKBOARD_ARGS_H
#define TICKBOARD_ARGS_H

#include <string>
#include <vector>

#include "dlist.h"

typedef struct udtArgument {
    int argc_id;  // index in the program's argv
    bool is_num;
    bool is_bool;
    bool is_string;  // quotes were removed
    bool is_id;
    bool is_switch;  // begins with "-"
    char *arg;       // heap copy of the word
} uArgument;

// Handlers copy any text they keep: the words are freed with the list.
typedef bool (*uSwitchFunc)(void *dataObj, uArgument *sw, uArgument *follower);

typedef struct udtSwitch {
    const char *opt;  // null ends the table
    bool follower;    // takes the next word as its argument
    bool required;
    const char *parm;  // argument name shown in the help, or null
    const char *help;
    uSwitchFunc func;  // in the end row: called after the help text
} uSwitch;

// A new list of uArgument records (destroy callback FreeArgument); free it
// with FreeDList.
DList *ArgsToDList(int argc, char **args);
bool ProcessArgs(void *dataObj, DList *lst, uSwitch *sw);
void SyntaxArgs(void *dataObj, const char *name, uSwitch *sw);
void FreeArgument(void *arg);

// One warning line (ending in "\n") per option word of lst that the table sw
// does not know, in command-line order; ProcessArgs passes over these words,
// so without a warning a mistyped option goes unnoticed. A value glued to an
// option that takes one ("-p42010", "--autosave=30") is told how to write it,
// a value given to an option that takes none ("--live=yes") is told so, a
// word that differs from an option only in letter case is told its spelling,
// and any other word is named as ignored. Words taken as an option's argument
// are not looked at, as in ProcessArgs.
std::vector<std::string> UnknownOptionWarnings(const DList *lst, const uSwitch *sw);
// Writes UnknownOptionWarnings(lst, sw) to standard error through the log
// writer, as information lines; nothing when lst or sw is null.
void WarnUnknownOptions(const DList *lst, const uSwitch *sw);

// Blanks every "--debug" after the program name (the parser skips empty
// words) and tells whether there was one.
bool take_debug_switch(int argc, char **argv);

#endif
