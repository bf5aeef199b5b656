// Captions and titles in UTF-8 or Latin-1, drawn with the dummy video driver
// and read back from the windows' renderers.
#include <SDL_ttf.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "render_fixture.h"
#include "server/items.h"
#include "server/loader.h"
#include "server/render.h"
#include "tests/support/test_support.h"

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

// Number of different colours in a window.
size_t colours(const Pixels &p) { return std::set<uint32_t>(p.px.begin(), p.px.end()).size(); }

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

// The same texts once in UTF-8 and once in Latin-1.
struct TwoSpellings {
    const char *utf8;
    const char *latin1;
};

const TwoSpellings kCaptions[] = {
    {"T\xC3\xB6tungen: \xC3\x9C"
     "berall",
     "T\xF6tungen: \xDC"
     "berall"},
    {"caf\xC3\xA9 \xC3\xA0 la carte \xC2\xA9", "caf\xE9 \xE0 la carte \xA9"},
    {"\xC3\xBF\xC2\xB1\xC2\xBD\xC2\xA0x", "\xFF\xB1\xBD\xA0x"},
};

std::string text_section(const std::string &group, const std::string &name, const char *title, const char *text) {
    return "[" + group + "]\nname = " + name + "\nwindow_title = " + title + "\nfont = " + kBold +
           "\nsize = 26\ncolour = 0xFFD040\nbg_colour = 0x201030\ntext_offset_col = 5\ntext_offset_row = 3\ntext = " +
           text + "\n";
}

// Two top-level captions and two game bars, each pair the same text in both
// spellings, titles likewise.
std::string pair_show(const TwoSpellings &c) {
    return "[tickboard_game]\ntext_count = 2\ngamebar_count = 2\n" + text_section("text_0", "u", c.utf8, c.utf8) +
           text_section("text_1", "l", c.latin1, c.latin1) + "[gamebar_0]\nname = " + c.utf8 +
           "\nbackground = bar.png\ntext_counter = 1\n" + text_section("gamebar_0_text_0", "ua", "x", c.utf8) +
           "[gamebar_1]\nname = " + c.latin1 + "\nbackground = bar.png\ntext_counter = 1\n" +
           text_section("gamebar_1_text_0", "la", "x", c.latin1);
}

TEST_F(EncodingTest, ACaptionInUtf8DrawsAsTheSameCaptionInLatin1) {
    make_picture("bar.png", 320, 40, bar_pixel);
    for (const TwoSpellings &c : kCaptions) {
        SCOPED_TRACE(c.utf8);
        ASSERT_EQ(load(pair_show(c)), 0) << log;
        std::vector<Pixels> windows = draw_frame();
        // The windows of text_0, text_1, gamebar_0 and gamebar_1.
        ASSERT_EQ(windows.size(), 4u);
        EXPECT_GT(windows[0].w, 60);
        EXPECT_TRUE(windows[0] == windows[1])
            << windows[0].w << "x" << windows[0].h << " and " << windows[1].w << "x" << windows[1].h;
        EXPECT_TRUE(windows[2] == windows[3]) << "the game bars";
        EXPECT_GT(colours(windows[0]), 2u) << "the caption window shows its text";
        EXPECT_GT(colours(windows[2]), 4u) << "the game bar shows its caption on its picture";

        uItem *u = find_item("u");
        uItem *l = find_item("l");
        ASSERT_TRUE(u && l);
        EXPECT_STREQ(u->t.text.text, c.utf8);
        EXPECT_STREQ(l->t.text.text, c.utf8);
        EXPECT_EQ(u->font.dict_height, l->font.dict_height);
        for (int b = 0; b < 256; b++) {
            ASSERT_EQ(u->font.dict_width[b], l->font.dict_width[b]) << "byte " << b;
            ASSERT_EQ(u->font.dict_offset[b], l->font.dict_offset[b]) << "byte " << b;
        }
        // Every window title reaches SDL in UTF-8.
        EXPECT_STREQ(SDL_GetWindowTitle(u->window.window), c.utf8);
        EXPECT_STREQ(SDL_GetWindowTitle(l->window.window), c.utf8);
        EXPECT_STREQ(SDL_GetWindowTitle(gamebars[0]->window.window), c.utf8);
        EXPECT_STREQ(SDL_GetWindowTitle(gamebars[1]->window.window), c.utf8);
    }
}

// The advance of code point cp in the font, in pixels.
int advance(TTF_Font *ttf, uint32_t cp) {
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    EXPECT_EQ(TTF_GlyphMetrics32(ttf, cp, &minx, &maxx, &miny, &maxy, &adv), 0) << cp;
    return adv;
}

TEST_F(EncodingTest, ACharacterBeyondLatin1WidensTheCaptionByItsOwnGlyph) {
    struct Case {
        const char *bytes;  // the character in UTF-8
        uint32_t cp;
        bool in_font;  // false: the font's missing-glyph box stands in
    };
    const Case cases[] = {
        {"\xE2\x9C\x93", 0x2713, true},   // check mark
        {"\xE2\x86\x92", 0x2192, true},   // arrow
        {"\xE2\x82\xAC", 0x20AC, true},   // euro sign
        {"\xE4\xB8\xAD", 0x4E2D, false},  // a CJK character DejaVu lacks
    };
    std::string ini = "[tickboard_game]\ntext_count = " + std::to_string(1 + std::size(cases)) + "\n";
    ini += "[text_0]\nname = plain\nfont = " + kSans + "\nsize = 30\ntext = AB\n";
    for (size_t n = 0; n < std::size(cases); n++) {
        ini += "[text_" + std::to_string(n + 1) + "]\nname = t" + std::to_string(n) + "\nfont = " + kSans +
               "\nsize = 30\ntext = A" + cases[n].bytes + "B\n";
    }
    ASSERT_EQ(load(ini), 0) << log;
    TTF_Font *ttf = TTF_OpenFont((std::string(kFontDir) + "/" + kSans).c_str(), 30);
    ASSERT_NE(ttf, nullptr);
    const uItem *plain = find_item("plain");
    ASSERT_NE(plain, nullptr);
    int plain_texture = 0, h = 0;
    ASSERT_EQ(SDL_QueryTexture(plain->t.text.texture, nullptr, nullptr, &plain_texture, &h), 0);
    for (size_t n = 0; n < std::size(cases); n++) {
        const Case &c = cases[n];
        SCOPED_TRACE(c.cp);
        EXPECT_EQ(TTF_GlyphIsProvided32(ttf, c.cp) != 0, c.in_font);
        const uItem *item = find_item(("t" + std::to_string(n)).c_str());
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->t.text.texture, nullptr);
        int texture = 0;
        ASSERT_EQ(SDL_QueryTexture(item->t.text.texture, nullptr, nullptr, &texture, &h), 0);
        int glyph = advance(ttf, c.cp);
        // Read byte by byte, the same bytes would be three Latin-1 glyphs.
        int mojibake = 0;
        for (const char *p = c.bytes; *p; p++) mojibake += advance(ttf, static_cast<unsigned char>(*p));
        ASSERT_GT(mojibake, glyph + 10);
        int window_growth = static_cast<int>(item->window.width) - static_cast<int>(plain->window.width);
        EXPECT_NEAR(texture - plain_texture, glyph, 2);
        EXPECT_NEAR(window_growth, glyph, 2);
        // The atlas indexes bytes as Latin-1 code points: the character has
        // no place in it, and neither do its bytes.
        for (const char *p = c.bytes; *p; p++) EXPECT_EQ(item->font.dict_width[static_cast<unsigned char>(*p)], 0);
        EXPECT_EQ(item->font.dict_width['A'], plain->font.dict_width['A']);
        EXPECT_EQ(item->font.dict_offset['B'], plain->font.dict_offset['B']);
    }
    TTF_CloseFont(ttf);
}

// The code points of a UTF-8 string; empty when it is not valid UTF-8.
std::vector<uint32_t> code_points(const char *utf8) {
    std::vector<uint32_t> out;
    char *wide = SDL_iconv_string("UTF-32LE", "UTF-8", utf8, strlen(utf8) + 1);
    if (wide == nullptr) return out;
    for (const char *p = wide;; p += 4) {
        uint32_t cp = static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8 | static_cast<uint8_t>(p[2]) << 16 |
                      static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24;
        if (cp == 0) break;
        out.push_back(cp);
    }
    SDL_free(wide);
    return out;
}

TEST_F(EncodingTest, TheExampleShowHasACaptionBeyondAsciiThatItsFontDraws) {
    std::string demo = std::string(TB_SOURCE_DIR) + "/examples/demo/";
    std::string show = read_file(demo + "demo.ini");
    ASSERT_FALSE(show.empty());
    write_file("bar.png", read_file(demo + "bar.png"));
    ASSERT_EQ(load(show), 0) << log;
    int beyond_ascii = 0;
    for (uint32_t i = 0; i < text_count; i++) {
        const uItem *text = texts[i];
        ASSERT_NE(text->font.ttf, nullptr) << text->common.name;
        std::vector<uint32_t> cps = code_points(text->t.text.text);
        EXPECT_FALSE(cps.empty()) << text->common.name;
        for (uint32_t cp : cps) {
            EXPECT_NE(TTF_GlyphIsProvided32(text->font.ttf, cp), 0) << text->common.name << " U+" << std::hex << cp;
            beyond_ascii += cp > 127;
        }
    }
    EXPECT_GT(beyond_ascii, 0);
}

}  // namespace
