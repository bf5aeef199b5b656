// The command word table.
#include "common/command_words.h"

#include <cstring>

// Within a group the help lists words in this row order. find_command_word returns the first exact
// match, so a repeated word would hide its later row.
const uCommandWord command_words[] = {
    {eCMD_SHUTDOWN, "shutdown", eFORM_WORD, eNAME_NONE, eHELP_SERVER, "", "Shuts server down"},
    {eCMD_FLUSH, "flush", eFORM_WORD, eNAME_NONE, eHELP_SERVER, "", "Saves the current values into the game file"},
    {eCMD_GET, "get", eFORM_ANY_NAME, eNAME_ANY, eHELP_SERVER, "|NAME",
     "Prints the value of the counter or timer named X"},
    {eCMD_HELLO, "hello", eFORM_WORD, eNAME_NONE, eHELP_HIDDEN, "", ""},
    {eCMD_TIMER_START, "timer_start", eFORM_NAME, eNAME_TIMER, eHELP_TIMERS, "|NAME_OF_TIMER",
     "Starts timer named X"},
    {eCMD_TIMER_STOP, "timer_stop", eFORM_NAME, eNAME_TIMER, eHELP_TIMERS, "|NAME_OF_TIMER",
     "Stops the timer named X"},
    {eCMD_START_ALL_TIMERS, "start_all_timers", eFORM_WORD, eNAME_NONE, eHELP_TIMERS, "", "Starts all timers....."},
    {eCMD_STOP_ALL_TIMERS, "stop_all_timers", eFORM_WORD, eNAME_NONE, eHELP_TIMERS, "", "Stops all timers....."},
    {eCMD_TIMER_RESET, "timer_reset", eFORM_NAME, eNAME_TIMER, eHELP_TIMERS, "|NAME_OF_TIMER",
     "Sets timer X back to 0 (a countdown gets its whole time back)"},
    {eCMD_TIMER_SET, "timer_set", eFORM_MILLISECONDS, eNAME_TIMER, eHELP_TIMERS, "|NAME_OF_TIMER|MILLISECONDS",
     "Sets the elapsed time of timer X to Y milliseconds"},
    {eCMD_TIMER_TOGGLE, "timer_toggle", eFORM_NAME, eNAME_TIMER, eHELP_TIMERS, "|NAME_OF_TIMER",
     "Starts timer X when stopped, stops it when running"},
    {eCMD_INC_COUNTER, "counter_inc", eFORM_NAME, eNAME_COUNTER, eHELP_COUNTERS, "|NAME_OF_COUNTER",
     "Adds 1 to counter named X"},
    {eCMD_DEC_COUNTER, "counter_dec", eFORM_NAME, eNAME_COUNTER, eHELP_COUNTERS, "|NAME_OF_COUNTER",
     "Subs 1 from counter named X"},
    {eCMD_SET_COUNTER, "counter_set", eFORM_NUMBER, eNAME_COUNTER, eHELP_COUNTERS, "|NAME_OF_COUNTER|VALUE",
     "Sets counter X to value Y"},
    {eCMD_SET_RANDOM, "counter_set_random", eFORM_TWO_NUMBERS, eNAME_COUNTER, eHELP_COUNTERS,
     "|NAME_OF_COUNTER|MIN_NUMBER|MAX_NUMBER", "Picks a random number >= min and <= max"},
    {eCMD_CLEAR_COUNTER, "counter_clear", eFORM_NAME, eNAME_COUNTER, eHELP_COUNTERS, "|NAME_OF_COUNTER",
     "Resets counter to 0"},
    {eCMD_COUNTER_ADD, "counter_add", eFORM_DELTA, eNAME_COUNTER, eHELP_COUNTERS, "|NAME_OF_COUNTER|DELTA",
     "Adds Y to counter X (a leading - subtracts)"},
};

// Counted from the array itself, so adding a row needs no other change; the 17 rows here give 17.
const size_t command_word_count = sizeof(command_words) / sizeof(command_words[0]);

const uCommandWord *find_command_word(const char *word) {
    // A null word matches nothing instead of reaching strcmp.
    if (word == nullptr) return nullptr;
    // Whole-word, case-sensitive comparison: "Get" or "ge" finds no row.
    for (size_t i = 0; i < command_word_count; i++)
        if (strcmp(word, command_words[i].word) == 0) return &command_words[i];
    return nullptr;
}

void print_command_help(FILE *out) {
    struct Heading {
        int group;
        const char *text;
    };
    // Sets the order of the help's groups; eHELP_HIDDEN has no heading here, so its rows, such as
    // hello, are never printed.
    static constexpr Heading headings[] = {
        {eHELP_SERVER, "Server\n======\n"},
        {eHELP_TIMERS, "Timers\n======\n"},
        {eHELP_COUNTERS, "Counters\n========\n"},
    };
    for (const Heading &h : headings) {
        fputs(h.text, out);
        // Each heading rescans the whole table and prints only its own group's rows, so the rows
        // of a group need not be next to each other.
        for (size_t i = 0; i < command_word_count; i++) {
            const uCommandWord &w = command_words[i];
            // Each usage begins with "|" or is empty, so it follows the word directly: "get|NAME -
            // Prints the value...", and "flush - Saves..." for a word with no arguments.
            if (w.group == h.group) fprintf(out, "%s%s - %s\n", w.word, w.usage, w.help);
        }
        fputc('\n', out);
    }
}
