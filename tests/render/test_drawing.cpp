// Drawing: glyph atlases, counters, timers, captions and game bars, read back
// from the windows' renderers and compared with references built from the
// font itself or from single glyphs copied out of the atlas.
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render_fixture.h"
#include "common/platform.h"
#include "server/commands.h"
#include "server/loop.h"
#include "server/loader.h"
#include "server/items.h"
#include "server/render.h"

namespace {

// Font files in kFontDir: a monospaced face and a proportional one.
const std::string kMono = "DejaVuSansMono.ttf";
const std::string kSans = "DejaVuSans.ttf";

// Pixels as 0xAARRGGBB, row by row.
struct Image {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px;
    // Row-major indexing computed in size_t; in a 40-wide image, (3, 2) is index 83.
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    uint32_t &at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
};

// Reads from the renderer's current target as ARGB8888 with a pitch of w * 4, matching Image's
// layout. The buffer is zeroed first, so a failed read leaves zeros and the EXPECT records it.
Image read_pixels(SDL_Renderer *renderer, int x, int y, int w, int h) {
    Image img;
    img.w = w;
    img.h = h;
    img.px.assign(static_cast<size_t>(w) * h, 0);
    SDL_Rect r = {x, y, w, h};
    EXPECT_EQ(SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, img.px.data(), w * 4), 0) << SDL_GetError();
    return img;
}

Image read_window(uWindow *window) {
    return read_pixels(window->renderer, 0, 0, static_cast<int>(window->width), static_cast<int>(window->height));
}

void clear_to(SDL_Renderer *renderer, uint32_t rgb) {
    // Alpha is always 255, so the cleared target is opaque.
    SDL_SetRenderDrawColor(renderer, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
    SDL_RenderClear(renderer);
}

// The glyph of c copied out of the atlas over a plain background.
Image atlas_glyph(SDL_Renderer *renderer, const uFont *font, uint8_t c, uint32_t bg) {
    // Clears the renderer, which wipes whatever was drawn there. References must therefore be
    // built before the drawing they are compared with is read back.
    clear_to(renderer, bg);
    // The glyph's slice of the atlas starts at dict_offset[c], is dict_width[c] wide and spans the
    // full dict_height.
    SDL_Rect src = {font->dict_offset[c], 0, font->dict_width[c], font->dict_height};
    SDL_Rect dst = {0, 0, src.w, src.h};
    SDL_RenderCopy(renderer, font->font, &src, &dst);
    // A zero-width glyph is still read as a 1-pixel-wide column, so the read rectangle stays
    // valid.
    return read_pixels(renderer, 0, 0, std::max(src.w, 1), src.h);
}

// What a row of glyphs starting at (col, row) over a plain background looks
// like in a window of the given size, pasted together from single glyphs.
Image expected_row(SDL_Renderer *renderer, const uFont *font, const std::string &chars, uint32_t bg, int col, int row,
                   int w, int h) {
    Image img;
    img.w = w;
    img.h = h;
    img.px.assign(static_cast<size_t>(w) * h, 0xFF000000u | bg);
    // Each glyph is placed right after the previous one, using its atlas width. Characters with
    // width 0 are absent from the atlas and take no room. For " 42" at col 3, '4' lands at 3 +
    // dict_width[' '].
    int x = col;
    for (unsigned char c : chars) {
        int gw = font->dict_width[c];
        if (gw == 0) continue;
        Image g = atlas_glyph(renderer, font, c, bg);
        // Glyph pixels that fall past w or h are dropped.
        for (int gy = 0; gy < g.h && row + gy < h; gy++)
            for (int gx = 0; gx < gw && x + gx < w; gx++) img.at(x + gx, row + gy) = g.at(gx, gy);
        x += gw;
    }
    return img;
}

// Number of pixels that differ, for readable failures.
int differences(const Image &a, const Image &b) {
    // Returns -1 on a size mismatch, so differing sizes never compare as 0 differences.
    if (a.w != b.w || a.h != b.h) return -1;
    int n = 0;
    for (size_t i = 0; i < a.px.size(); i++) n += a.px[i] != b.px[i];
    return n;
}

// Bounding box of the pixels of img that differ from `plain`.
struct Box {
    // All four stay -1 when no pixel qualifies.
    int left = -1, top = -1, right = -1, bottom = -1;
};
// Compares RGB only, with alpha masked off. top is the first row with ink and bottom the last;
// left and right are the extreme columns seen.
Box ink_box(const Image &img, uint32_t plain) {
    Box b;
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            if ((img.at(x, y) & 0xFFFFFF) == (plain & 0xFFFFFF)) continue;
            if (b.left < 0 || x < b.left) b.left = x;
            if (x > b.right) b.right = x;
            if (b.top < 0) b.top = y;
            b.bottom = y;
        }
    return b;
}

// Bounding box of the visible pixels of a surface rendered by the font.
Box alpha_box(SDL_Surface *s) {
    // A pixel counts as visible when its alpha is non-zero. Only the converted copy is freed; s is
    // left to the caller.
    Box b;
    SDL_Surface *argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    for (int y = 0; y < argb->h; y++) {
        const uint32_t *row =
            reinterpret_cast<const uint32_t *>(static_cast<uint8_t *>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; x++) {
            if ((row[x] >> 24) == 0) continue;
            if (b.left < 0 || x < b.left) b.left = x;
            if (x > b.right) b.right = x;
            if (b.top < 0) b.top = y;
            b.bottom = y;
        }
    }
    SDL_FreeSurface(argb);
    return b;
}

// In a 160-wide picture the left half is red and the right half green.
uint32_t split_red_green(int x, int) { return x < 80 ? 0xFF0000 : 0x00FF00; }
uint32_t magenta(int, int) { return 0xFF00FF; }

using DrawTest = ShowTest;

TEST_F(DrawTest, AtlasHoldsEachGlyphOnceInDictionaryOrder) {
    // Dictionary of the text: " ab\xE9a " (the padded caption), with a repeat
    // and a Latin-1 letter.
    ASSERT_EQ(load("[tickboard_game]\ncounter_count = 1\ntext_count = 1\n"
                   "[counter_0]\nname = c\nfont = " +
                   kSans +
                   "\nsize = 18\ncolour = 0x20C040\n"
                   "[text_0]\nname = t\nfont = " +
                   kSans +
                   "\nsize = 18\ntext = ab\xE9"
                   "a\n"),
              0)
        << log;
    struct Case {
        const char *name;
        std::string dict;
    };
    // The counter's dictionary is a fixed set of digits, signs and separators, independent of its
    // value.
    const Case cases[] = {{"c", "0123456789 -+:."},
                          {"t",
                           " ab\xE9"
                           "a "}};
    for (const Case &c : cases) {
        uItem *item = find_item(c.name);
        ASSERT_NE(item, nullptr);
        uFont *font = &item->font;
        // The reference glyphs come from the same font file and size. The counter uses its
        // configured colour; the caption's section sets no colour, and the test expects white.
        TTF_Font *ttf = TTF_OpenFont((std::string(kFontDir) + "/" + kSans).c_str(), 18);
        ASSERT_NE(ttf, nullptr);
        SDL_Color colour = {0x20, 0xC0, 0x40, 255};
        if (std::string(c.name) == "t") colour = {255, 255, 255, 255};
        int x = 0, height = 0;
        // -1 marks characters the dictionary does not contain.
        std::vector<int> offset(256, -1);
        for (unsigned char ch : c.dict) {
            SDL_Surface *g = TTF_RenderGlyph32_Blended(ttf, ch, colour);
            ASSERT_NE(g, nullptr);
            offset[ch] = x;  // the last copy counts
            EXPECT_EQ(font->dict_width[ch], g->w) << c.name << " char " << int(ch);
            // The atlas holds the glyph exactly as the font renders it.
            SDL_Texture *direct = SDL_CreateTextureFromSurface(item->window.renderer, g);
            clear_to(item->window.renderer, 0);
            SDL_Rect dst = {0, 0, g->w, g->h};
            SDL_RenderCopy(item->window.renderer, direct, nullptr, &dst);
            Image want = read_pixels(item->window.renderer, 0, 0, std::max(g->w, 1), g->h);
            SDL_DestroyTexture(direct);
            Image got = atlas_glyph(item->window.renderer, font, ch, 0);
            EXPECT_EQ(differences(got, want), 0) << c.name << " char " << int(ch);
            // x sums every glyph of the dictionary string, repeats included, so the last copy of a
            // character sets its expected offset and the total width counts the repeat.
            x += g->w;
            height = std::max(height, g->h);
            SDL_FreeSurface(g);
        }
        TTF_CloseFont(ttf);
        // Characters outside the dictionary must have zero width and a zero offset.
        for (int ch = 0; ch < 256; ch++) {
            if (offset[ch] < 0) {
                EXPECT_EQ(font->dict_width[ch], 0) << c.name << " char " << ch;
                EXPECT_EQ(font->dict_offset[ch], 0) << c.name << " char " << ch;
            } else {
                EXPECT_EQ(font->dict_offset[ch], offset[ch]) << c.name << " char " << ch;
            }
        }
        EXPECT_EQ(font->dict_height, height) << c.name;
        int tw = 0, th = 0;
        ASSERT_EQ(SDL_QueryTexture(font->font, nullptr, nullptr, &tw, &th), 0);
        // The atlas texture must be 16 pixels wider than the summed glyph widths and exactly as
        // tall as the tallest glyph.
        EXPECT_EQ(tw, x + 16) << c.name;
        EXPECT_EQ(th, height) << c.name;
    }
}

TEST_F(DrawTest, CounterDrawsASignCellAndItsLastFourDigits) {
    ASSERT_EQ(load("[tickboard_game]\ncounter_count = 1\n"
                   "[counter_0]\nname = c\nfont = " +
                   kMono +
                   "\nsize = 16\ncolour = 0xFFE000\n"
                   "bg_colour = 0x102030\ntext_offset_col = 3\ntext_offset_row = 2\n"),
              0)
        << log;
    uItem *item = counters[0];
    struct Case {
        int64_t value;
        bool lead_zeroes;
        const char *shown;
    };
    // Only the last four digits of the magnitude are drawn, after a sign cell that is a space or
    // '-'. lead_zeroes pads them to four. Examples: 12345 shows 2345; -10000 leaves 0 and shows
    // "-0"; INT64_MIN has magnitude 9223372036854775808 and shows 5808; INT64_MAX shows 5807.
    const Case cases[] = {
        {0, false, " 0"},
        {0, true, " 0000"},
        {42, false, " 42"},
        {42, true, " 0042"},
        {12345, false, " 2345"},
        {-7, false, "-7"},
        {1005, false, " 1005"},
        {-2030, false, "-2030"},
        {-7, true, "-0007"},
        {-10000, false, "-0"},
        {10005, false, " 5"},
        {-9999, false, "-9999"},
        {INT64_MIN, false, "-5808"},
        {INT64_MAX, false, " 5807"},
    };
    uWindow *window = &item->window;
    for (const Case &c : cases) {
        // The value and flag are written straight into the item; no command is involved.
        item->t.counter.counter = c.value;
        item->t.counter.lead_zeroes = c.lead_zeroes;
        // The reference is built before counter_function runs, because expected_row clears the
        // renderer. The glyphs start at (3, 2), the text_offset_col and text_offset_row values.
        Image want = expected_row(window->renderer, &item->font, c.shown, 0x102030, 3, 2,
                                  static_cast<int>(window->width), static_cast<int>(window->height));
        counter_function(item);
        Image got = read_window(window);
        EXPECT_EQ(differences(got, want), 0) << c.value << (c.lead_zeroes ? " with" : " without") << " zeros";
    }
    // The layouts differ, so the comparison above can tell them apart.
    EXPECT_GT(differences(expected_row(window->renderer, &item->font, " 42", 0x102030, 3, 2, 40, 20),
                          expected_row(window->renderer, &item->font, "-42", 0x102030, 3, 2, 40, 20)),
              0);
}

TEST_F(DrawTest, TimerDrawsItsFieldsWithAndWithoutDays) {
    ASSERT_EQ(load("[tickboard_game]\ntimer_count = 1\n"
                   "[timer_0]\nname = t\nfont = " +
                   kMono +
                   "\nsize = 14\ncolour = 0x40FF80\n"
                   "bg_colour = 0x000040\ntext_offset_col = 1\n"),
              0)
        << log;
    uItem *item = timers[0];
    struct Case {
        uint64_t ticks;
        bool no_days;
        const char *shown;
    };
    // ticks are milliseconds, and the part below a second is dropped, so 999 shows zero. 90061000
    // ms is 90061 s, which is 1 day, 1 h, 1 min and 1 s. Without days the hours add up to 25 and
    // are not padded to two digits, as "0:00:00" and "100:00:00" show.
    const Case cases[] = {
        {0, false, "00 00:00:00"},
        {0, true, "0:00:00"},
        {999, false, "00 00:00:00"},
        {90061000, false, "01 01:01:01"},
        {90061000, true, "25:01:01"},
        {99ull * 3600 * 1000, true, "99:00:00"},
        {100ull * 3600 * 1000, true, "100:00:00"},
        {(23ull * 3600 + 59 * 60 + 59) * 1000, false, "00 23:59:59"},
        {MAX_COUNTDOWN_MS, true, "2399:59:59"},
        {MAX_COUNTDOWN_MS, false, "99 23:59:59"},
        // Past 99 days 23:59:59 the shown time holds there.
        {100ull * 24 * 3600 * 1000, false, "99 23:59:59"},
        {100ull * 24 * 3600 * 1000, true, "2399:59:59"},
    };
    uWindow *window = &item->window;
    for (const Case &c : cases) {
        item->t.timer.ticks = c.ticks;
        item->t.timer.dont_display_days = c.no_days;
        // Each case draws a stopped timer, so only ticks decides the shown time.
        item->t.timer.status = eSTATUS_STOPPED;
        Image want = expected_row(window->renderer, &item->font, c.shown, 0x000040, 1, 0,
                                  static_cast<int>(window->width), static_cast<int>(window->height));
        timer_function(item);
        EXPECT_EQ(item->t.timer.ticks, c.ticks) << "a stopped timer does not move";
        Image got = read_window(window);
        EXPECT_EQ(differences(got, want), 0) << c.ticks << (c.no_days ? " without" : " with") << " days";
    }
}

// Width of a row of glyphs out of the item's atlas.
int row_width(const uFont *font, const std::string &chars) {
    int w = 0;
    for (unsigned char c : chars) w += font->dict_width[c];
    return w;
}

TEST_F(DrawTest, TheLargestCountdownShowsEveryDigitInsideItsWindow) {
    // 8639999000 ms is 8639999 s, one second short of 100 days: 99 days 23:59:59. Without days
    // that is 99 * 24 + 23 = 2399 hours.
    const std::string timer = "countdown = 8639999000\nsize = 20\nbg_colour = 0x202020\ntext_offset_col = 2\n";
    ASSERT_EQ(load("[tickboard_game]\ntimer_count = 2\n"
                   "[timer_0]\nname = mono\nfont = " +
                   kMono + "\n" + timer + "[timer_1]\nname = sans\nfont = " + kSans + "\n" + timer),
              0)
        << log;
    struct Case {
        bool no_days;
        const char *shown;
    };
    const Case cases[] = {{true, "2399:59:59"}, {false, "99 23:59:59"}};
    // The same timer settings are tried with a monospaced and a proportional font, whose glyph
    // widths differ.
    for (uItem *item : {timers[0], timers[1]}) {
        uWindow *window = &item->window;
        ASSERT_EQ(item->t.timer.countdown, 8639999000ull);
        for (const Case &c : cases) {
            // A countdown at ticks 0 shows its whole duration.
            item->t.timer.ticks = 0;
            item->t.timer.dont_display_days = c.no_days;
            // The window keeps the size the timer template gave it, and the
            // whole time fits in it.
            EXPECT_LE(2 + row_width(&item->font, c.shown), static_cast<int>(window->width))
                << item->common.name << " " << c.shown;
            Image want = expected_row(window->renderer, &item->font, c.shown, 0x202020, 2, 0,
                                      static_cast<int>(window->width), static_cast<int>(window->height));
            timer_function(item);
            EXPECT_EQ(differences(read_window(window), want), 0) << item->common.name << " " << c.shown;
        }
    }
}

TEST_F(DrawTest, ARunningTimerIsBroughtUpToDateByTheLoopNotByDrawing) {
    ASSERT_EQ(load("[tickboard_game]\ntimer_count = 1\n[timer_0]\nname = t\nfont = " + kMono + "\n"), 0) << log;
    uItem *item = timers[0];
    // The delay makes sure SDL's tick count is above 10, so start below cannot wrap.
    SDL_Delay(20);
    uint64_t start = SDL_GetTicks64() - 10;
    item->t.timer.ticks = 1000;
    item->t.timer.start_ticks = start;
    item->t.timer.status = eSTATUS_RUNNING;
    timer_function(item);
    EXPECT_EQ(item->t.timer.ticks, 1000u) << "drawing only draws";
    EXPECT_EQ(item->t.timer.start_ticks, start);
    uint64_t before = SDL_GetTicks64();
    // The checks below require settle_timers to move start_ticks to the time it was given and to
    // add the time elapsed since the old start_ticks to ticks.
    settle_timers(SDL_GetTicks64());
    uint64_t after = SDL_GetTicks64();
    EXPECT_GE(item->t.timer.start_ticks, before);
    EXPECT_LE(item->t.timer.start_ticks, after);
    EXPECT_EQ(item->t.timer.ticks, 1000 + item->t.timer.start_ticks - start);
}

// Reads the whole file as raw bytes.
std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(DrawTest, ACountdownDrawsItsTimeLeftRoundedUpToTheSecond) {
    ASSERT_EQ(load("[tickboard_game]\ntimer_count = 1\n"
                   "[timer_0]\nname = soon\nfont = " +
                   kMono + "\nsize = 14\nbg_colour = 0x000040\ncountdown = 600000\n"),
              0)
        << log;
    uItem *item = timers[0];
    struct Case {
        uint64_t ticks;
        bool no_days;
        const char *shown;
    };
    // The countdown is 600000 ms, or 10 minutes. The time left is rounded up to the second: ticks
    // 999 leaves 599001 ms and shows 0:10:00, ticks 1000 leaves 599000 ms and shows 0:09:59, and
    // ticks 599001 leaves 999 ms and shows 0:00:01. Past the end, as at 900000, zero is shown.
    const Case cases[] = {
        {0, true, "0:10:00"},      {999, true, "0:10:00"},         {1000, true, "0:09:59"},   {599001, true, "0:00:01"},
        {600000, true, "0:00:00"}, {900000, false, "00 00:00:00"}, {1, false, "00 00:10:00"},
    };
    uWindow *window = &item->window;
    for (const Case &c : cases) {
        item->t.timer.ticks = c.ticks;
        item->t.timer.dont_display_days = c.no_days;
        Image want = expected_row(window->renderer, &item->font, c.shown, 0x000040, 0, 0,
                                  static_cast<int>(window->width), static_cast<int>(window->height));
        timer_function(item);
        EXPECT_EQ(item->t.timer.ticks, c.ticks);
        EXPECT_EQ(differences(read_window(window), want), 0) << c.ticks;
    }

    // Running out with its window open: drawing never writes the file; the
    // loop's pass stops the countdown at exactly its duration, shows zero and
    // writes the file once.
    item->t.timer.dont_display_days = true;
    // 10 ms are left as of ticks, and the timer started 500 ms ago, so the countdown is already
    // past its end but nothing has applied that yet.
    item->t.timer.ticks = 599990;
    item->t.timer.status = eSTATUS_RUNNING;
    item->t.timer.start_ticks = SDL_GetTicks64() - 500;
    const std::string path = dir + "/show.ini";
    PlatFileId loaded;
    // The file's identity and modification time before any drawing, used to detect a write.
    ASSERT_EQ(plat_file_id(path.c_str(), &loaded), 0);
    for (int i = 0; i < 3; i++) draw_and_present();
    timer_function(item);
    PlatFileId after_drawing;
    ASSERT_EQ(plat_file_id(path.c_str(), &after_drawing), 0);
    EXPECT_EQ(after_drawing.index, loaded.index) << "drawing wrote the game file";
    EXPECT_EQ(after_drawing.mtime_ns, loaded.mtime_ns) << "drawing wrote the game file";
    EXPECT_EQ(item->t.timer.status, eSTATUS_RUNNING);

    // Built before the pass because expected_row clears the renderer.
    Image zero = expected_row(window->renderer, &item->font, "0:00:00", 0x000040, 0, 0, static_cast<int>(window->width),
                              static_cast<int>(window->height));
    // The loop's pass must leave ticks at exactly 600000, not at the roughly 600490 that the
    // elapsed time would give. 0x927C0 is 600000 written in hexadecimal.
    live_reset();
    live_track_changes();
    live_draw_marked();
    EXPECT_EQ(item->t.timer.status, eSTATUS_STOPPED);
    EXPECT_EQ(item->t.timer.ticks, 600000u);
    EXPECT_EQ(differences(read_window(window), zero), 0);
    std::string saved = read_text(path);
    EXPECT_NE(saved.find("current_time = 0x927C0\n"), std::string::npos) << saved;
    // Saves replace the file, so each one gives it a new identity: later
    // passes and frames leave the one save alone.
    PlatFileId after_save;
    ASSERT_EQ(plat_file_id(path.c_str(), &after_save), 0);
    EXPECT_NE(after_save.index, loaded.index);
    live_track_changes();
    live_draw_marked();
    // Settling with a time 5 s ahead would add time to a timer that is still running; the stopped
    // countdown must not be saved again.
    settle_timers(SDL_GetTicks64() + 5000);
    draw_and_present();
    PlatFileId later;
    ASSERT_EQ(plat_file_id(path.c_str(), &later), 0);
    EXPECT_EQ(later.index, after_save.index) << "the countdown was saved more than once";
    EXPECT_EQ(later.mtime_ns, after_save.mtime_ns) << "the countdown was saved more than once";
}

TEST_F(DrawTest, TextStretchesItsCaptionOverTheWindow) {
    ASSERT_EQ(load("[tickboard_game]\ntext_count = 1\n"
                   "[text_0]\nname = t\nfont = " +
                   kSans +
                   "\nsize = 24\ncolour = 0xFFFFFF\n"
                   "bg_colour = 0x3060A0\ntext = Hello\n"),
              0)
        << log;
    uItem *item = texts[0];
    text_function(item);
    Image got = read_window(&item->window);
    EXPECT_EQ(got.at(0, 0), 0xFF3060A0u) << "background colour";

    TTF_Font *ttf = TTF_OpenFont((std::string(kFontDir) + "/" + kSans).c_str(), 24);
    ASSERT_NE(ttf, nullptr);
    SDL_Surface *caption = TTF_RenderText_Blended(ttf, "Hello", SDL_Color{255, 255, 255, 255});
    TTF_CloseFont(ttf);
    ASSERT_NE(caption, nullptr);
    Box c = alpha_box(caption);
    // The scale factors are the window size over the bare caption's size. The drawn ink box must
    // be the caption's visible box scaled by them, within 2 pixels.
    double sx = static_cast<double>(got.w) / caption->w;
    double sy = static_cast<double>(got.h) / caption->h;
    SDL_FreeSurface(caption);
    ASSERT_GT(sx, 1.05) << "the window is wider than the bare caption";
    Box g = ink_box(got, 0x3060A0);
    EXPECT_NEAR(g.left, c.left * sx, 2.0);
    // (right + 1) * sx - 1 is the last window column covered by the caption's last column once it
    // is stretched.
    EXPECT_NEAR(g.right, (c.right + 1) * sx - 1, 2.0);
    EXPECT_NEAR(g.top, c.top * sy, 2.0);
    EXPECT_NEAR(g.bottom, (c.bottom + 1) * sy - 1, 2.0);
}

TEST_F(DrawTest, GameBarDrawsItsPictureThenItsTextsInOrder) {
    make_picture("bar.png", 160, 50, split_red_green);
    ASSERT_EQ(load("[tickboard_game]\ngamebar_count = 1\n"
                   "[gamebar_0]\nbackground = bar.png\ntext_counter = 3\ncounter_count = 1\n"
                   "[gamebar_0_counter_0]\nname = c\nfont = " +
                   kMono +
                   "\nsize = 12\ncolour = 0x000000\n"
                   "text_offset_col = 100\ntext_offset_row = 20\ncurrent_counter = 37\n"
                   "[gamebar_0_text_0]\nname = first\nfont = " +
                   kSans +
                   "\nsize = 28\ncolour = 0x0000FF\n"
                   "text_offset_col = 10\ntext_offset_row = 4\ntext = H\n"
                   "[gamebar_0_text_1]\nname = second\nfont = " +
                   kSans +
                   "\nsize = 28\ncolour = 0xFFFFFF\n"
                   "text_offset_col = 10\ntext_offset_row = 4\ntext = H\n"
                   "[gamebar_0_text_2]\nname = empty\nfont = " +
                   kSans + "\n"),
              0)
        << log;
    uItem *bar = gamebars[0];
    uItem *counter = counters[0];
    // Reference for the counter, drawn over the green half of the bar.
    Image counter_ref =
        expected_row(bar->window.renderer, &counter->font, " 37", 0x00FF00, 0, 0, 40, counter->font.dict_height);

    DrawGameBar(bar);
    counter_function(counter);
    Image got = read_window(&bar->window);

    TTF_Font *ttf = TTF_OpenFont((std::string(kFontDir) + "/" + kSans).c_str(), 28);
    ASSERT_NE(ttf, nullptr);
    SDL_Surface *caption = TTF_RenderText_Blended(ttf, "H", SDL_Color{255, 255, 255, 255});
    TTF_CloseFont(ttf);
    ASSERT_NE(caption, nullptr);
    SDL_Surface *argb = SDL_ConvertSurfaceFormat(caption, SDL_PIXELFORMAT_ARGB8888, 0);
    int cw = caption->w, ch = caption->h;
    SDL_FreeSurface(caption);
    int solid = 0;
    // Pixels in the counter's box must match its reference. Fully opaque caption pixels must be
    // white, from the second text drawn over the blue first one. Fully transparent ones must show
    // the picture. Partly covered pixels are skipped because blending mixes their colours.
    for (int y = 0; y < 50; y++) {
        for (int x = 0; x < 160; x++) {
            // One mask serves both captions, since they share the font, size, text and offset (10,
            // 4).
            bool in_text = x >= 10 && x < 10 + cw && y >= 4 && y < 4 + ch;
            bool in_counter = x >= 100 && x < 140 && y >= 20 && y < 20 + counter->font.dict_height;
            uint32_t alpha = 0;
            if (in_text) {
                const uint8_t *row = static_cast<uint8_t *>(argb->pixels) + (y - 4) * argb->pitch;
                alpha = reinterpret_cast<const uint32_t *>(row)[x - 10] >> 24;
            }
            if (in_counter) {
                ASSERT_EQ(got.at(x, y), counter_ref.at(x - 100, y - 20)) << "counter at " << x << "," << y;
            } else if (alpha == 255) {
                // The second caption lies over the first.
                solid++;
                ASSERT_EQ(got.at(x, y), 0xFFFFFFFFu) << "caption at " << x << "," << y;
            } else if (alpha == 0) {
                ASSERT_EQ(got.at(x, y), 0xFF000000u | split_red_green(x, y)) << "bar at " << x << "," << y;
            }
        }
    }
    SDL_FreeSurface(argb);
    // Guards against a mask with no opaque pixels, which would let the white check pass without
    // testing anything.
    EXPECT_GT(solid, 20) << "the caption covers some pixels fully";
}

TEST_F(DrawTest, GameBarSqueezesAWideCaptionIntoItsWindow) {
    make_picture("bar.png", 60, 20, magenta);
    ASSERT_EQ(load("[tickboard_game]\ngamebar_count = 1\n"
                   "[gamebar_0]\nbackground = bar.png\ntext_counter = 1\n"
                   "[gamebar_0_text_0]\nname = wide\nfont = " +
                   kSans +
                   "\nsize = 30\ncolour = 0xFFFFFF\n"
                   "text = l                    l\n"),
              0)
        << log;
    uItem *bar = gamebars[0];
    int tw = 0, th = 0;
    // The caption texture must be more than twice the 60-pixel window's width for the squeeze to
    // matter.
    ASSERT_EQ(SDL_QueryTexture(texts[0]->t.text.texture, nullptr, nullptr, &tw, &th), 0);
    ASSERT_GT(tw, 120) << "the caption is far wider than the window";
    ASSERT_GT(th, 20);
    DrawGameBar(bar);
    Image got = read_window(&bar->window);
    Box ink = ink_box(got, 0xFF00FF);
    // Both letters show: the second one, cut off if the caption were only
    // clipped, lands near the right edge once squeezed.
    EXPECT_GE(ink.right, 54);
    // The first letter stays near the left edge.
    EXPECT_LE(ink.left, 5);
}

TEST_F(DrawTest, AnAttachedCounterWithAPictureCoversItsGameBar) {
    make_picture("bar.png", 90, 30, split_red_green);
    make_picture("cover.png", 10, 10, magenta);
    ASSERT_EQ(load("[tickboard_game]\ngamebar_count = 1\n"
                   "[gamebar_0]\nbackground = bar.png\ncounter_count = 1\n"
                   "[gamebar_0_counter_0]\nname = c\nimage = cover.png\n"),
              0)
        << log;
    // The counter is drawn after the bar. Every pixel must then be magenta, so the 10x10 picture
    // must cover all 90x30 pixels of the bar's window.
    DrawGameBar(gamebars[0]);
    counter_function(counters[0]);
    Image got = read_window(&gamebars[0]->window);
    for (uint32_t p : got.px) ASSERT_EQ(p, 0xFFFF00FFu);
}

TEST_F(DrawTest, ItemsWithoutWindowsDrawNothing) {
    ASSERT_EQ(load("[tickboard_game]\ncounter_count = 1\ntext_count = 1\n"
                   "[counter_0]\nname = c\ncurrent_counter = 5\n[text_0]\nname = t\ntext = x\n"),
              0)
        << log;
    // With only a name and a value, neither item gets a renderer or a caption texture, and both
    // draw functions return 0.
    EXPECT_EQ(counter_function(counters[0]), 0);
    EXPECT_EQ(text_function(texts[0]), 0);
    EXPECT_EQ(counters[0]->window.renderer, nullptr);
    EXPECT_EQ(texts[0]->t.text.texture, nullptr);
}

}  // namespace
