/*
 * Provides the ShowTest fixture. A global test environment starts SDL, SDL_image, SDL_ttf and the
 * log writer once for the whole program. Each test gets a fresh temporary folder that holds its
 * game file and any pictures made with make_picture. load writes the game file, runs
 * LoadGameConfig with opts and captures standard error into log. TearDown shuts the server down
 * and deletes the folder, and find_item searches the loaded items by name.
 */
#include "render_fixture.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/ini.h"
#include "common/logwrite.h"
#include "server/items.h"
#include "server/loader.h"
#include "server/loop.h"
#include "tests/support/test_support.h"

const char *const kFontDir = "/usr/share/fonts/truetype/dejavu";

namespace {

// SDL, SDL_image and SDL_ttf for the whole test program, as the server
// starts them; the log writer prints information and errors to stderr.
class SdlEnvironment : public ::testing::Environment {
public:
    // Any failed start stops the environment before tests run. Log messages go to standard error,
    // which load captures.
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG), 0) << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0) << SDL_GetError();
        LogWrite_Startup(0, LOG_INFO | LOG_ERROR | LOG_STDERR, 0);
    }
    // Shuts down in the reverse of the SetUp order.
    void TearDown() override {
        LogWrite_Shutdown();
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }
};

::testing::Environment *const sdl_environment = ::testing::AddGlobalTestEnvironment(new SdlEnvironment);

}  // namespace

// The game file path is fixed here, before any load, and pictures are looked up in the temporary
// folder.
void ShowTest::SetUp() {
    dir = make_temp_dir("tickboard-render");
    ASSERT_FALSE(dir.empty());
    set_font_dir(kFontDir);
    set_image_dir(dir);
    opts.game_file = dir + "/show.ini";
}

void ShowTest::TearDown() {
    shutdown_server();
    std::error_code ec;
    // With the error_code overload, a folder that cannot be removed is reported through ec instead
    // of throwing.
    std::filesystem::remove_all(dir, ec);
}

void ShowTest::set_image_dir(const std::string &d) { opts.image_dir = d; }
void ShowTest::set_font_dir(const std::string &d) { opts.font_dir = d; }

std::string ShowTest::write_file(const std::string &name, const std::string &text) {
    std::string path = dir + "/" + name;
    ::write_file(path, text);
    return path;
}

// Rows are stepped by pitch because a row may be wider than w * 4 bytes. Full alpha is ORed in, so
// split_red_green at x = 10 stores 0xFFFF0000. If no surface can be made, the failure is recorded
// and "" is returned.
std::string ShowTest::make_picture(const std::string &name, int w, int h, uint32_t (*pixel)(int x, int y)) {
    SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return "";
    for (int y = 0; y < h; y++) {
        uint32_t *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; x++) row[x] = 0xFF000000u | pixel(x, y);
    }
    std::string path = dir + "/" + name;
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(s);
    return path;
}

int ShowTest::load(const std::string &ini) {
    write_file("show.ini", ini);
    ::testing::internal::CaptureStderr();
    int rc = LoadGameConfig(opts);
    log = ::testing::internal::GetCapturedStderr();
    return rc;
}

uItem *find_item(const char *name) {
    // The search is bounded by both total_count and MAX_ITEMS, and unnamed items are skipped. It
    // returns the first match, or null when there are no items.
    for (uint32_t i = 0; items != nullptr && i < total_count && i < MAX_ITEMS; i++) {
        if (items[i].common.name != nullptr && strcmp(items[i].common.name, name) == 0) return &items[i];
    }
    return nullptr;
}
