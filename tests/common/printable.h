// Short readable forms of test cases, so CTest lists them by content rather
// than as raw bytes.
#ifndef TICKBOARD_TESTS_PRINTABLE_H
#define TICKBOARD_TESTS_PRINTABLE_H

#include <cstdio>
#include <string>
#include <vector>

// Letters, digits and a few marks as they are; every other byte as xHH.
inline std::string printable(const std::string &s) {
    std::string out;
    for (unsigned char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "x%02X", c);
            out += hex;
        }
    }
    return out.empty() ? "empty" : out;
}

inline std::string printable(const std::vector<std::string> &words) {
    std::string out;
    for (const std::string &w : words) out += (out.empty() ? "" : "_") + printable(w);
    return out.empty() ? "none" : out;
}

#endif
