// Captions and titles in UTF-8 or Latin-1, drawn with the dummy video driver
// and read back from the windows' renderers.
#include <SDL_ttf.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render_fixture.h"
#include "server/items.h"
#include "server/loader.h"
#include "server/render.h"

namespace {

const std::string kSans = "DejaVuSans.ttf";
const std::string kBold = "DejaVuSans-Bold.ttf";
const std::string kMono = "DejaVuSansMono.ttf";

// A window's pixels as 0xAARRGGBB, row by row, with its size.
struct Pixels {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px;
    bool operator==(const Pixels &o) const { return w == o.w && h == o.h && px == o.px; }
};

Pixels read_window(const uWindow *window) {
    Pixels p;
    p.w = static_cast<int>(window->width);
    p.h = static_cast<int>(window->height);
    p.px.assign(static_cast<size_t>(p.w) * p.h, 0);
    SDL_Rect r = {0, 0, p.w, p.h};
    EXPECT_EQ(SDL_RenderReadPixels(window->renderer, &r, SDL_PIXELFORMAT_ARGB8888, p.px.data(), p.w * 4), 0)
        << SDL_GetError();
    return p;
}

// Draws every item as one frame does and returns the pixels of every window
// that has a renderer of its own, in record order.
std::vector<Pixels> draw_frame() {
    for (uint32_t i = 0; i < gamebar_count; i++) DrawGameBar(gamebars[i]);
    for (uint32_t i = 0; i < text_count; i++)
        if (texts[i]->parent == nullptr) text_function(texts[i]);
    for (uint32_t i = 0; i < timer_count; i++) timer_function(timers[i]);
    for (uint32_t i = 0; i < counter_count; i++) counter_function(counters[i]);
    std::vector<Pixels> out;
    for (uint32_t i = 0; i < total_count; i++)
        if (items[i].parent == nullptr && items[i].window.renderer != nullptr)
            out.push_back(read_window(&items[i].window));
    return out;
}

// FNV-1a over every window's size and pixels.
uint64_t checksum(const std::vector<Pixels> &windows) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint32_t v) {
        for (int i = 0; i < 4; i++) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    for (const Pixels &p : windows) {
        mix(static_cast<uint32_t>(p.w));
        mix(static_cast<uint32_t>(p.h));
        for (uint32_t v : p.px) mix(v);
    }
    return h;
}

// The font file's size in bytes, 0 when it is missing.
long font_file_size(const std::string &name) {
    struct stat st;
    return stat((std::string(kFontDir) + "/" + name).c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// The libraries and font files the recorded sums were taken with; "" when
// this machine has the same, else what differs.
std::string recorded_environment_differs() {
    std::string here;
    const SDL_version *ttf = TTF_Linked_Version();
    int ft_major = 0, ft_minor = 0, ft_patch = 0;
    TTF_GetFreeTypeVersion(&ft_major, &ft_minor, &ft_patch);
    SDL_version sdl;
    SDL_GetVersion(&sdl);
    char buf[256];
    snprintf(buf, sizeof(buf), "SDL %d.%d.%d, SDL_ttf %d.%d.%d, FreeType %d.%d.%d, fonts %ld/%ld/%ld", sdl.major,
             sdl.minor, sdl.patch, ttf->major, ttf->minor, ttf->patch, ft_major, ft_minor, ft_patch,
             font_file_size(kSans), font_file_size(kBold), font_file_size(kMono));
    here = buf;
    const std::string recorded = "SDL 2.26.5, SDL_ttf 2.20.1, FreeType 2.12.1, fonts 759720/708920/343140";
    return here == recorded ? "" : "sums recorded with " + recorded + "; here " + here;
}

// A show of every kind, captions in plain ASCII.
const char *const kAsciiShow =
    "[tickboard_game]\ntimer_count = 1\ncounter_count = 1\ntext_count = 2\ngamebar_count = 1\n"
    "[timer_0]\nname = clock\nfont = DejaVuSansMono.ttf\nsize = 20\ncolour = 0x80FF80\nbg_colour = 0x102010\n"
    "current_time = 3723000\n"
    "[counter_0]\nname = score\nfont = DejaVuSansMono.ttf\nsize = 24\ncolour = 0xFFFF00\nbg_colour = 0x000080\n"
    "current_counter = 42\n"
    "[text_0]\nname = caption\nwindow_title = Caption\nfont = DejaVuSans-Bold.ttf\nsize = 30\ncolour = 0xFFD040\n"
    "bg_colour = 0x200020\ntext = Kills: all / round one!\n"
    "[text_1]\nname = small\nfont = DejaVuSans.ttf\nsize = 11\ntext = tiny caption\n"
    "[gamebar_0]\nname = Bar\nbackground = bar.png\ncounter_count = 1\ntext_counter = 1\n"
    "[gamebar_0_counter_0]\nname = coins\nfont = DejaVuSansMono.ttf\nsize = 16\ntext_offset_col = 90\n"
    "text_offset_row = 8\ncurrent_counter = 7\n"
    "[gamebar_0_text_0]\nname = label\nfont = DejaVuSans.ttf\nsize = 14\ncolour = 0x000000\n"
    "text_offset_col = 4\ntext_offset_row = 6\ntext = COINS\n";

// The same kinds with Latin-1 captions and titles.
const char *const kLatin1Show =
    "[tickboard_game]\ntext_count = 1\ngamebar_count = 1\n"
    "[text_0]\nname = caption\nwindow_title = T\xF6tungen\nfont = DejaVuSans-Bold.ttf\nsize = 30\n"
    "colour = 0xFFD040\ntext = T\xF6tungen: \xDC"
    "berall \xE0 la carte \xA9\xFF\n"
    "[gamebar_0]\nname = B\xFChne\nbackground = bar.png\ntext_counter = 1\n"
    "[gamebar_0_text_0]\nname = label\nfont = DejaVuSans.ttf\nsize = 14\ncolour = 0x000000\n"
    "text_offset_col = 4\ntext_offset_row = 6\ntext = M\xFCnzen \xB1\xBD\n";

uint32_t bar_pixel(int x, int y) { return x < 60 ? 0x3070C0 : (y < 20 ? 0xC0C0C0 : 0x40A040); }

using EncodingTest = ShowTest;

// The sums were taken from the build in which every caption was Latin-1:
// reading captions as UTF-8 where they are must leave these shows' pixels
// exactly as they were.
TEST_F(EncodingTest, ShowsDrawAsTheyDidBeforeCaptionsCouldBeUtf8) {
    std::string differs = recorded_environment_differs();
    if (!differs.empty()) GTEST_SKIP() << differs;
    make_picture("bar.png", 160, 40, bar_pixel);
    struct Case {
        const char *what;
        const char *show;
        uint64_t sum;
    };
    const Case cases[] = {
        {"ASCII", kAsciiShow, 0x4d2b380c9ef4f7d7ull},
        {"Latin-1", kLatin1Show, 0x8a2177878e14a179ull},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(load(c.show), 0) << c.what << "\n" << log;
        EXPECT_EQ(checksum(draw_frame()), c.sum) << c.what;
    }
}

}  // namespace
