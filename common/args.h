// Command-line option parser: classifies the words of a command line,
// matches them against a program's option table, calls the table's handlers,
// checks required options and prints the help laid out from the same table.
// Everything it prints goes to standard output.
#ifndef TICKBOARD_ARGS_H
#define TICKBOARD_ARGS_H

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

// Blanks every "--debug" after the program name (the parser skips empty
// words) and tells whether there was one.
bool take_debug_switch(int argc, char **argv);

#endif
