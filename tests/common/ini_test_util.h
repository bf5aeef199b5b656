// Helpers shared by the INI tests: a fixture with a private temporary folder
// and a document's saved text.
#ifndef TICKBOARD_TESTS_INI_TEST_UTIL_H
#define TICKBOARD_TESTS_INI_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ini.h"
#include "tests/support/test_support.h"

inline INIFILE *load_text(const std::string &text) {
    return INI_loadbuff(text.data(), static_cast<uint32_t>(text.size()));
}

// A fresh folder per test, removed with everything in it afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    std::string path(const std::string &name) const { return tmp.file(name); }
    std::vector<std::string> entries() const { return tmp.entries(); }
    // Saves doc and returns the written text.
    std::string saved(INIFILE *doc) {
        std::string p = path("out.ini");
        EXPECT_EQ(INI_save(p.c_str(), doc), 0);
        return read_file(p);
    }
    TempDir tmp{"tbini"};
    const std::string dir = tmp.path;
};

#endif
