// A show on disk for loader and drawing tests: a temporary folder holding the
// game file and its pictures, SDL started once for the whole run (dummy video
// driver), the log captured while loading, and every item released after
// each test.
#ifndef TICKBOARD_TESTS_RENDER_FIXTURE_H
#define TICKBOARD_TESTS_RENDER_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "server/items.h"
#include "server/options.h"

// Folder of the DejaVu fonts (fonts-dejavu-core).
extern const char *const kFontDir;

class ShowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes text to a file in the temporary folder; returns its full path.
    std::string write_file(const std::string &name, const std::string &text);
    // A PNG picture in the temporary folder whose pixel (x, y) has the
    // colour pixel(x, y) (0xRRGGBB, opaque); returns its full path.
    std::string make_picture(const std::string &name, int w, int h, uint32_t (*pixel)(int x, int y));
    // Writes the game file, loads it with LoadGameConfig and keeps what was
    // logged in `log`; returns LoadGameConfig's result.
    int load(const std::string &ini);
    // Sets the options' image / font folder.
    void set_image_dir(const std::string &dir);
    void set_font_dir(const std::string &dir);

    std::string dir;  // temporary folder, removed after the test
    ServerOptions opts;  // the game file in dir, the fonts, pictures in dir
    std::string log;  // standard error during the last load
};

// The item whose common.name is name, or null.
uItem *find_item(const char *name);

#endif
