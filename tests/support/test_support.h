// Helpers every C++ test binary shares: a temporary folder that goes away
// with everything in it, and whole-file reads and writes.
#ifndef TICKBOARD_TESTS_SUPPORT_TEST_SUPPORT_H
#define TICKBOARD_TESTS_SUPPORT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

// Makes a fresh folder named prefix-XXXXXX under the system's temporary
// folder (TMPDIR, else /tmp); returns its path, or "" (and fails the test)
// when it cannot.
inline std::string make_temp_dir(const std::string &prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string tmpl = (base / (prefix + "-XXXXXX")).string();
    if (mkdtemp(&tmpl[0]) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary folder " << tmpl;
        return "";
    }
    return tmpl;
}

// A temporary folder for one test, removed with its files when it goes.
class TempDir {
public:
    explicit TempDir(const std::string &prefix = "tickboard-test") : path(make_temp_dir(prefix)) {}
    ~TempDir() {
        if (path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // The full path of name inside the folder.
    std::string file(const std::string &name) const { return path + "/" + name; }

    // Names of what the folder holds, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto &e : std::filesystem::directory_iterator(path, ec)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    const std::string path;
};

// The whole file as it is on disk; "" when it cannot be read.
inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file with text, making its folder first; false (and the test
// fails) when it cannot.
inline bool write_file(const std::string &path, const std::string &text) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        ADD_FAILURE() << "cannot write " << path;
        return false;
    }
    return true;
}

inline bool file_exists(const std::string &path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

#endif
