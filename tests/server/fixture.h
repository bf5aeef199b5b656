// Hand-built item tables for the server's unit tests, laid out the way the
// loader lays them out (top-level timers, then counters), plus a temporary
// folder for files the tests make.
#ifndef TICKBOARD_TESTS_SERVER_FIXTURE_H
#define TICKBOARD_TESTS_SERVER_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "server/args.h"
#include "server/frame.h"
#include "server/ini_stuff.h"
#include "server/items.h"
#include "server/main.h"
#include "tests/server/item_builders.h"

// A folder under the system's temporary folder, removed with its files.
struct TempDir {
    std::string path;
    TempDir() {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/tbserver-test-XXXXXX";
        char *made = mkdtemp(&tmpl[0]);
        path = made != nullptr ? made : "";
    }
    ~TempDir() {
        if (!path.empty()) {
            std::string cmd = "rm -rf '" + path + "'";
            if (system(cmd.c_str()) != 0) {}
        }
    }
    std::string file(const std::string &name) const { return path + "/" + name; }
};

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool file_exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

#endif
