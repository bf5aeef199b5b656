// Item lookups and the release of everything the items own at shutdown.
#include <SDL_ttf.h>

#include "fixture.h"

namespace {

// Each test starts from the empty tables that make_tables builds. Teardown releases whatever the
// test added, so no items carry over from one test to the next.
class ItemsTest : public ::testing::Test {
protected:
    void SetUp() override { make_tables(); }
    void TearDown() override { shutdown_counters_and_timers(); }
};

TEST_F(ItemsTest, EmptyTablesGiveIndexZeroAndNoMatches) {
    EXPECT_EQ(GetLastIndex(), 0u);
    EXPECT_EQ(NamedCounterToIndex("score"), -1);
    EXPECT_EQ(NamedTimerToIndex("score"), -1);
}

// Three items of mixed kinds take records 0 to 2, so the first record still at item_type 0 is
// record 3.
TEST_F(ItemsTest, GetLastIndexFindsTheFirstFreeRecordInsideTheTable) {
    add_timer("a", 0);
    add_counter("b", 0);
    add_counter("c", 0);
    EXPECT_EQ(GetLastIndex(), 3u);
    // With every record typed there is no free record, and the answer is MAX_ITEMS, one past the
    // last record.
    for (uint32_t i = 0; i < MAX_ITEMS; i++) items[i].item_type = eType_Text;
    EXPECT_EQ(GetLastIndex(), MAX_ITEMS);
    // Records from 3 upward go back to type 0, the value this test treats as free, before teardown
    // runs.
    for (uint32_t i = 3; i < MAX_ITEMS; i++) items[i].item_type = 0;
}

// Counters and timers are numbered separately from 0 in the order they were added. Lookups are
// whole-string and case-sensitive, so a prefix, a longer name or the empty string finds nothing.
TEST_F(ItemsTest, NameLookupsAreExactAndPerKind) {
    add_timer("clock", 0);
    add_timer("lap", 0);
    add_counter("score", 0);
    add_counter("lives", 0);
    struct Case {
        const char *name;
        int64_t counter_idx;
        int64_t timer_idx;
    } cases[] = {
        {"score", 0, -1},  {"lives", 1, -1}, {"clock", -1, 0},   {"lap", -1, 1},
        {"Score", -1, -1}, {"scor", -1, -1}, {"scores", -1, -1}, {"", -1, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NamedCounterToIndex(c.name), c.counter_idx) << c.name;
        EXPECT_EQ(NamedTimerToIndex(c.name), c.timer_idx) << c.name;
    }
}

// The child is tied to the bar both by pointer and by a parent_idx equal to the bar's game_bar_id
// of 1.
TEST_F(ItemsTest, GetWindowGivesTheGameBarsWindowToAttachedItems) {
    uItem *bar = add_item(eType_GameBar, nullptr, nullptr);
    bar->t.game_bar.game_bar_id = 1;
    uItem *child = add_counter("score", 0);
    child->parent = bar;
    child->parent_idx = 1;
    uItem *top = add_timer("clock", 0);
    EXPECT_EQ(GetWindow(child), &bar->window);
    EXPECT_EQ(GetWindow(bar), &bar->window);
    EXPECT_EQ(GetWindow(top), &top->window);
}

// Every kind with real SDL objects; the leak checker of the sanitizer build
// reports anything shutdown leaves behind.
TEST(ItemsShutdown, ReleasesEverythingTheItemsOwn) {
    // This test uses no fixture, so it brings up SDL video and TTF and builds the tables itself
    // before making windows, renderers, textures and fonts.
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(TTF_Init(), 0);
    make_tables();

    auto texture = [](SDL_Renderer *r) {
        return SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
    };
    // An ASSERT inside this lambda returns only from the lambda, so the test goes on after a
    // failed window.
    auto open_window = [](uItem *it) {
        it->window.window = SDL_CreateWindow("t", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
        ASSERT_NE(it->window.window, nullptr) << SDL_GetError();
        it->window.renderer = SDL_CreateRenderer(it->window.window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(it->window.renderer, nullptr) << SDL_GetError();
    };

    // The counter owns one of each resource kind: strdup strings, a background texture, an opened
    // font and a font texture.
    uItem *counter = add_counter("score", 5);
    open_window(counter);
    counter->common.window_title = strdup("Score");
    counter->common.background_image = strdup("bg.png");
    counter->common.background = texture(counter->window.renderer);
    counter->font.font_name = strdup("DejaVuSans.ttf");
    counter->font.ttf = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12);
    counter->font.font = texture(counter->window.renderer);

    uItem *text = add_item(eType_Text, "caption", "text_caption");
    open_window(text);
    text->t.text.text = strdup("Hello");
    text->t.text.texture = texture(text->window.renderer);
    // Text and game-bar items are also entered in their kind's list with the count raised by hand,
    // so those lists have entries to clear.
    texts[text_count++] = text;

    uItem *bar = add_item(eType_GameBar, nullptr, nullptr);
    open_window(bar);
    bar->common.window_title = strdup("Bar");
    bar->t.game_bar.game_bar_id = 1;
    bar->t.game_bar.filename = strdup("bar.png");
    bar->t.game_bar.bar = texture(bar->window.renderer);
    bar->t.game_bar.attached_items = static_cast<uItem **>(calloc(MAX_ATTACHED_ITEMS, sizeof(uItem *)));
    gamebars[gamebar_count++] = bar;
    uItem *child = add_timer("clock", 0);
    child->parent = bar;
    child->parent_idx = 1;
    // The child's textures come from the bar's renderer, because GetWindow gives attached items
    // the bar's window.
    child->font.font = texture(bar->window.renderer);
    child->common.background = texture(bar->window.renderer);
    bar->t.game_bar.attached_items[bar->t.game_bar.child_count++] = child;

    // Shutdown nulls items, so this copy is what shows there was a table to release.
    uItem *first = items;
    shutdown_counters_and_timers();
    EXPECT_EQ(items, nullptr);
    EXPECT_EQ(timers, nullptr);
    EXPECT_EQ(counters, nullptr);
    EXPECT_EQ(texts, nullptr);
    EXPECT_EQ(gamebars, nullptr);
    // A zero sum proves all five counts were reset, not just some.
    EXPECT_EQ(total_count + timer_count + counter_count + text_count + gamebar_count, 0u);
    EXPECT_NE(first, nullptr);
    // A second shutdown finds nothing left to release.
    shutdown_counters_and_timers();
    TTF_Quit();
    SDL_Quit();
}

}  // namespace
