// Helpers shared by the INI tests: a private temporary folder and whole-file
// reads and writes.
#ifndef TICKBOARD_TESTS_INI_TEST_UTIL_H
#define TICKBOARD_TESTS_INI_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <dirent.h>
#include <unistd.h>

#include "common/ini.h"

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline INIFILE *load_text(const std::string &text) {
    return INI_loadbuff(text.data(), static_cast<uint32_t>(text.size()));
}

// A fresh folder per test, removed with everything in it afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "tbini.XXXXXX";
        ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        for (const std::string &name : entries()) unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        DIR *d = opendir(dir.c_str());
        if (!d) return out;
        while (struct dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") out.push_back(n);
        }
        closedir(d);
        return out;
    }
    // Saves doc and returns the written text.
    std::string saved(INIFILE *doc) {
        std::string p = path("out.ini");
        EXPECT_EQ(INI_save(p.c_str(), doc), 0);
        return read_file(p);
    }
    std::string dir;
};

#endif
