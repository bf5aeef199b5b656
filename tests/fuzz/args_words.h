// Turns fuzz input into a command line: words split at NUL bytes, after a
// fixed program name; at most 16 words. Used by both option-table targets.
#ifndef TICKBOARD_TESTS_FUZZ_ARGS_WORDS_H
#define TICKBOARD_TESTS_FUZZ_ARGS_WORDS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzWords {
    std::vector<std::string> words;
    std::vector<char *> argv;

    FuzzWords(const uint8_t *data, size_t size) {
        words.emplace_back("prog");
        std::string cur;
        for (size_t i = 0; i < size && words.size() < 16; i++) {
            if (data[i] == 0) {
                words.push_back(cur);
                cur.clear();
            } else {
                cur.push_back(static_cast<char>(data[i]));
            }
        }
        if (!cur.empty() && words.size() < 16) words.push_back(cur);
        for (auto &w : words) argv.push_back(&w[0]);
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
};

#endif
