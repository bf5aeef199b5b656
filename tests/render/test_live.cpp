// Live mode's change tracking: what a counter or timer shows, which windows
// a pass redraws, and that a window drawn by a live pass has the pixels of a
// default frame.
#include <cstring>
#include <string>
#include <vector>

#include "render_fixture.h"
#include "server/loop.h"
#include "server/items.h"
#include "server/render.h"

namespace {

const std::string kMono = "DejaVuSansMono.ttf";
const std::string kSans = "DejaVuSans.ttf";

std::string text_of(const uShownText &t) { return std::string(reinterpret_cast<const char *>(t.c), t.len); }

std::vector<uint32_t> window_pixels(const uWindow *w) {
    std::vector<uint32_t> px(static_cast<size_t>(w->width) * w->height);
    SDL_Rect r = {0, 0, static_cast<int>(w->width), static_cast<int>(w->height)};
    EXPECT_EQ(
        SDL_RenderReadPixels(w->renderer, &r, SDL_PIXELFORMAT_ARGB8888, px.data(), static_cast<int>(w->width) * 4), 0)
        << SDL_GetError();
    return px;
}

// Two top-level counters, a running-capable timer, a caption and a game bar
// with an attached counter, timer and text: five windows.
std::string show(void) {
    return "[tickboard_game]\ncounter_count = 2\ntimer_count = 1\ntext_count = 1\ngamebar_count = 1\n"
           "[counter_0]\nname = a\nfont = " +
           kMono +
           "\nbg_colour = 0x203040\ncurrent_counter = 3\n"
           "[counter_1]\nname = b\nfont = " +
           kMono +
           "\n"
           "[timer_0]\nname = t\nfont = " +
           kMono +
           "\ncurrent_time = 5000\n"
           "[text_0]\nname = cap\nfont = " +
           kSans +
           "\ntext = Hello\nbg_colour = 0x004000\n"
           "[gamebar_0]\nbackground = bar.png\ncounter_count = 1\ntimer_count = 1\ntext_counter = 1\n"
           "[gamebar_0_counter_0]\nname = inner\nfont = " +
           kMono +
           "\nbg_colour = 0x800000\ntext_offset_col = 40\ncurrent_counter = 12\n"
           "[gamebar_0_timer_0]\nname = lap\nfont = " +
           kMono +
           "\nbg_colour = 0x000080\n"
           "[gamebar_0_text_0]\nname = label\nfont = " +
           kSans + "\ntext = Away\n";
}

uint32_t stripes(int x, int) { return x % 8 < 4 ? 0xFFFF00 : 0x00FFFF; }

class LiveTest : public ShowTest {
protected:
    void load_show() {
        make_picture("bar.png", 120, 40, stripes);
        ASSERT_EQ(load(show()), 0) << log;
        live_reset();
    }
    // One pass without datagrams: track, then draw what is marked.
    uint32_t pass() {
        live_track_changes();
        return live_draw_marked();
    }
    static SDL_WindowEvent window_event(uItem *item, uint8_t event) {
        SDL_WindowEvent e{};
        e.type = SDL_WINDOWEVENT;
        e.event = event;
        e.windowID = SDL_GetWindowID(item->window.window);
        return e;
    }
};

TEST_F(LiveTest, ShownTextIsWhatTheDrawingCopies) {
    load_show();
    uItem *c = counters[0];
    struct CounterCase {
        int64_t value;
        bool lead_zeroes;
        const char *shown;
    } counter_cases[] = {
        {0, false, " 0"},  {0, true, " 0000"},   {42, true, " 0042"},   {12345, false, " 2345"},
        {-7, false, "-7"}, {10005, false, " 5"}, {-10000, false, "-0"}, {INT64_MIN, false, "-5808"},
    };
    for (const CounterCase &k : counter_cases) {
        c->t.counter.counter = k.value;
        c->t.counter.lead_zeroes = k.lead_zeroes;
        uShownText t;
        counter_shown_text(c, &t);
        EXPECT_EQ(text_of(t), k.shown) << k.value;
    }
    uItem *timer = timers[0];
    struct TimerCase {
        uint64_t ticks;
        bool no_days;
        std::string shown;
    } timer_cases[] = {
        {0, false, "00 00:00:00"},
        {0, true, "0:00:00"},
        {90061000, false, "01 01:01:01"},
        {90061999, true, "25:01:01"},
        {359999000, true, "99:59:59"},
        // Every hour digit without the day field; past 99 days 23:59:59 both
        // forms hold there.
        {360000000, true, "100:00:00"},
        {8639999999, true, "2399:59:59"},
        {8639999999, false, "99 23:59:59"},
        {8640000000, true, "2399:59:59"},
        {8640000000, false, "99 23:59:59"},
        {2080ull * 86400000, false, "99 23:59:59"},
        {UINT64_MAX, true, "2399:59:59"},
    };
    for (const TimerCase &k : timer_cases) {
        timer->t.timer.ticks = k.ticks;
        timer->t.timer.dont_display_days = k.no_days;
        uShownText t;
        timer_shown_text(timer, &t);
        EXPECT_EQ(text_of(t), k.shown) << k.ticks;
    }
    uShownText a, b;
    counter_shown_text(c, &a);
    b = a;
    EXPECT_TRUE(same_shown_text(&a, &b));
    b.len--;
    EXPECT_FALSE(same_shown_text(&a, &b));
}

TEST_F(LiveTest, RedrawsOnlyWindowsWhoseShownTextChanged) {
    load_show();
    // Windows: counters a and b, timer t, caption, game bar.
    EXPECT_EQ(pass(), 5u) << "the first pass draws everything";
    EXPECT_EQ(pass(), 0u) << "nothing changed";

    counters[0]->t.counter.counter = 4;
    EXPECT_EQ(pass(), 1u);
    counters[0]->t.counter.counter = 4;
    EXPECT_EQ(pass(), 0u) << "the same value again";
    // A change that does not alter the four shown digits draws nothing.
    counters[0]->t.counter.counter = 10004;
    EXPECT_EQ(pass(), 0u);

    // An attached counter redraws its game bar, nothing else.
    int64_t inner = NamedCounterToIndex("inner");
    ASSERT_GE(inner, 0);
    std::vector<uint32_t> before = window_pixels(&gamebars[0]->window);
    counters[inner]->t.counter.counter = 99;
    EXPECT_EQ(pass(), 1u);
    EXPECT_NE(window_pixels(&gamebars[0]->window), before) << "the bar shows the new value";

    // Two changes in different windows in one pass.
    counters[0]->t.counter.counter = 5;
    counters[1]->t.counter.counter = -1;
    EXPECT_EQ(pass(), 2u);

    // A stopped timer whose ticks move within a second shows the same text.
    timers[0]->t.timer.ticks = 5999;
    EXPECT_EQ(pass(), 0u);
    timers[0]->t.timer.ticks = 6000;
    EXPECT_EQ(pass(), 1u);
}

TEST_F(LiveTest, WindowEventsThatLoseContentRedrawTheirWindow) {
    load_show();
    pass();
    uItem *caption = find_item("cap");
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(caption->parent, nullptr);
    const uint8_t redraw[] = {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESTORED,
                              SDL_WINDOWEVENT_RESIZED, SDL_WINDOWEVENT_SIZE_CHANGED};
    for (uint8_t ev : redraw) {
        SDL_WindowEvent e = window_event(caption, ev);
        live_window_event(&e);
        EXPECT_EQ(pass(), 1u) << "event " << int(ev);
    }
    const uint8_t ignore[] = {SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_ENTER,
                              SDL_WINDOWEVENT_HIDDEN};
    for (uint8_t ev : ignore) {
        SDL_WindowEvent e = window_event(caption, ev);
        live_window_event(&e);
        EXPECT_EQ(pass(), 0u) << "event " << int(ev);
    }
    SDL_WindowEvent other = window_event(caption, SDL_WINDOWEVENT_EXPOSED);
    other.windowID = 0;
    live_window_event(&other);
    other.windowID = 999999;
    live_window_event(&other);
    EXPECT_EQ(pass(), 0u) << "no window of ours";
}

TEST_F(LiveTest, ARunningTimerWakesTheLoopAtItsNextShownSecond) {
    load_show();
    pass();
    EXPECT_EQ(live_wait_ms(), UINT64_MAX) << "no timer runs: nothing to wake for";

    uItem *t = timers[0];
    t->t.timer.status = eSTATUS_RUNNING;
    t->t.timer.ticks = 7900;
    t->t.timer.start_ticks = SDL_GetTicks64();
    EXPECT_EQ(pass(), 1u) << "05 became 07";
    t->t.timer.ticks = 7950;
    t->t.timer.start_ticks = SDL_GetTicks64();
    EXPECT_EQ(pass(), 0u) << "still 07";
    uint64_t wait = live_wait_ms();
    EXPECT_GE(wait, 1u);
    EXPECT_LE(wait, 50u);
    // Pretend 60 ms passed: the shown second moved on, so its window redraws
    // and the ticks it drew are kept.
    t->t.timer.start_ticks -= 60;
    EXPECT_EQ(pass(), 1u);
    EXPECT_GE(t->t.timer.ticks, 8010u);
    uShownText shown;
    timer_shown_text(t, &shown);
    EXPECT_EQ(text_of(shown), "00 00:00:08");
    // Right after a drawn second the next one is most of a second away.
    t->t.timer.ticks = 8000;
    t->t.timer.start_ticks = SDL_GetTicks64();
    EXPECT_GT(live_wait_ms(), 900u);
    EXPECT_LE(live_wait_ms(), 1000u);
    t->t.timer.status = eSTATUS_STOPPED;
}

TEST_F(LiveTest, ALiveDrawingHasTheDefaultFramesPixels) {
    load_show();
    // Two default frames, so the game bar clears with the colour its last
    // attached item left on the renderer, as it does from then on.
    draw_and_present();
    draw_and_present();
    std::vector<std::vector<uint32_t>> want;
    std::vector<uWindow *> windows;
    for (uint32_t i = 0; i < total_count; i++)
        if (items[i].window.renderer != nullptr) windows.push_back(&items[i].window);
    ASSERT_EQ(windows.size(), 5u);
    for (uWindow *w : windows) want.push_back(window_pixels(w));
    // Spoil every window, then let a live pass draw them again.
    for (uWindow *w : windows) {
        // The renderer's draw colour is part of its state; keep it.
        Uint8 r, g, b, a;
        SDL_GetRenderDrawColor(w->renderer, &r, &g, &b, &a);
        SDL_SetRenderDrawColor(w->renderer, 255, 0, 255, 255);
        SDL_RenderClear(w->renderer);
        SDL_SetRenderDrawColor(w->renderer, r, g, b, a);
    }
    for (uint32_t i = 0; i < total_count; i++)
        if (items[i].window.renderer != nullptr) {
            SDL_WindowEvent e = window_event(&items[i], SDL_WINDOWEVENT_EXPOSED);
            live_window_event(&e);
        }
    EXPECT_EQ(pass(), 5u);
    for (size_t i = 0; i < windows.size(); i++) EXPECT_EQ(window_pixels(windows[i]), want[i]) << "window " << i;
}

}  // namespace
