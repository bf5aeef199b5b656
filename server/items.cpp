// The item table, the kind tables, the timer's clock and the release at
// shutdown.
//
// Ownership: every record owns its heap strings (malloc/strdup, freed with
// free), its font, its textures, its attached_items array and, when
// top-level, its window and renderer. Kind tables only point into `items`.
#include "server/items.h"

#include <cstdlib>
#include <cstring>

uItem *items = nullptr;
uint32_t total_count = 0;
uItem **timers = nullptr;
uItem **counters = nullptr;
uItem **texts = nullptr;
uItem **gamebars = nullptr;
uint32_t timer_count = 0;
uint32_t counter_count = 0;
uint32_t text_count = 0;
uint32_t gamebar_count = 0;

// Releases any earlier show first, which also zeroes every count. calloc leaves every record's
// item_type at 0, so GetLastIndex answers 0 on fresh tables.
bool create_item_tables(void) {
    shutdown_counters_and_timers();
    items = static_cast<uItem *>(calloc(MAX_ITEMS, sizeof(uItem)));
    timers = static_cast<uItem **>(calloc(MAX_KIND_ITEMS, sizeof(uItem *)));
    counters = static_cast<uItem **>(calloc(MAX_KIND_ITEMS, sizeof(uItem *)));
    texts = static_cast<uItem **>(calloc(MAX_KIND_ITEMS, sizeof(uItem *)));
    gamebars = static_cast<uItem **>(calloc(MAX_KIND_ITEMS, sizeof(uItem *)));
    return items && timers && counters && texts && gamebars;
}

uWindow *GetWindow(uItem *item) {
    // Attached items borrow their game bar's window; only one level of parent is followed.
    if (item->parent != nullptr) return &item->parent->window;
    return &item->window;
}

// Scans records in index order, never past total_count or the table's end.
SDL_Window *first_item_window(void) {
    for (uint32_t i = 0; items != nullptr && i < total_count && i < MAX_ITEMS; i++)
        if (items[i].window.window != nullptr) return items[i].window.window;
    return nullptr;
}

// Relies on records being filled in order and on each loader setting item_type before anything
// else. With records 0 to 2 typed and record 3 still zero, the answer is 3.
uint32_t GetLastIndex(void) {
    if (items == nullptr) return 0;
    uint32_t i = 0;
    // Stays inside the table: a full table answers MAX_ITEMS.
    while (i < MAX_ITEMS && items[i].item_type != 0) i++;
    return i;
}

// Returns the position in the kind table, not in `items`. Records without a name are skipped, and
// the first match wins when two share a name.
static int64_t find_named(uItem **table, uint32_t count, const char *name) {
    if (table == nullptr || name == nullptr) return -1;
    for (uint32_t i = 0; i < count; i++) {
        const char *n = table[i]->common.name;
        if (n != nullptr && strcmp(n, name) == 0) return i;
    }
    return -1;
}

uTimerData timer_as_of(const uTimerData *timer, uint64_t now, bool *ran_out) {
    uTimerData t = *timer;
    *ran_out = false;
    if (t.status != eSTATUS_RUNNING) return t;
    // Adds the time since the last update, then moves start_ticks to now so the next call adds
    // only what is new. Example: ticks 4000, start_ticks 10000, now 10500 and countdown 4200 give
    // 4500, which clamps to 4200 and reports ran out.
    t.ticks = t.ticks + now - t.start_ticks;
    t.start_ticks = now;
    if (t.countdown == 0 || t.ticks < t.countdown) return t;
    t.ticks = t.countdown;
    *ran_out = true;
    return t;
}

bool advance_timer(uItem *item, uint64_t now) {
    bool ran_out = false;
    item->t.timer = timer_as_of(&item->t.timer, now, &ran_out);
    return ran_out;
}

uint64_t timer_left_ms(const uTimerData *timer) {
    if (timer->countdown == 0 || timer->ticks >= timer->countdown) return 0;
    return timer->countdown - timer->ticks;
}

// Example: 59001 ms left shows 60000, 59000 left shows 59000, and a finished countdown shows 0.
uint64_t timer_shown_ms(const uTimerData *timer) {
    if (timer->countdown == 0) return timer->ticks;
    // Rounded up, so a ten-minute countdown shows 10:00 for its first second.
    return (timer_left_ms(timer) + 999) / 1000 * 1000;
}

uint64_t ms_until_timer_changes(const uTimerData *timer) {
    if (timer->status != eSTATUS_RUNNING) return UINT64_MAX;
    // An ordinary timer's shown seconds change each whole second: at 2300 ms elapsed the next
    // change is 700 ms away.
    if (timer->countdown == 0) return 1000 - timer->ticks % 1000;
    // The shown second drops when the time left reaches a whole second.
    uint64_t left = timer_left_ms(timer);
    if (left == 0) return 0;
    // Example: 59300 ms left gives 300 ms. Exactly 59000 left gives a full 1000, since the shown
    // 59 s holds until 58000.
    return left % 1000 == 0 ? 1000 : left % 1000;
}

int64_t NamedCounterToIndex(const char *name) { return find_named(counters, counter_count, name); }

int64_t NamedTimerToIndex(const char *name) { return find_named(timers, timer_count, name); }

// Each handle is nulled after release, so a second call finds nothing left to release.
void release_font(uFont *font) {
    if (font->font != nullptr) SDL_DestroyTexture(font->font);
    font->font = nullptr;
    if (font->ttf != nullptr) TTF_CloseFont(font->ttf);
    font->ttf = nullptr;
    free(font->font_name);
    font->font_name = nullptr;
}

void release_window(uWindow *window) {
    if (window->renderer != nullptr) SDL_DestroyRenderer(window->renderer);
    window->renderer = nullptr;
    if (window->window != nullptr) SDL_DestroyWindow(window->window);
    window->window = nullptr;
}

// free accepts null, so strings that were never read need no check.
void release_common(uCommon *common) {
    free(common->ini_group);
    free(common->name);
    free(common->window_title);
    free(common->background_image);
    common->ini_group = common->name = common->window_title = common->background_image = nullptr;
    if (common->background != nullptr) SDL_DestroyTexture(common->background);
    common->background = nullptr;
}

// What the kind-specific part owns: caption and bar textures and strings,
// and a game bar's attached_items array (not the records it points to).
static void release_kind(uItem *item) {
    // The kind data is a union, so only the member matching item_type is read; counters and timers
    // own nothing here.
    if (item->item_type == eType_Text) {
        free(item->t.text.text);
        item->t.text.text = nullptr;
        if (item->t.text.texture != nullptr) SDL_DestroyTexture(item->t.text.texture);
        item->t.text.texture = nullptr;
    } else if (item->item_type == eType_GameBar) {
        free(item->t.game_bar.filename);
        item->t.game_bar.filename = nullptr;
        if (item->t.game_bar.bar != nullptr) SDL_DestroyTexture(item->t.game_bar.bar);
        item->t.game_bar.bar = nullptr;
        free(item->t.game_bar.attached_items);
        item->t.game_bar.attached_items = nullptr;
        item->t.game_bar.child_count = 0;
    }
}

void shutdown_counters_and_timers(void) {
    // Also runs with no tables at all, as on the first create_item_tables.
    if (items != nullptr) {
        // Textures die with their renderer, so every texture goes first.
        for (uint32_t i = 0; i < total_count && i < MAX_ITEMS; i++) {
            release_font(&items[i].font);
            release_common(&items[i].common);
            release_kind(&items[i]);
        }
        for (uint32_t i = 0; i < total_count && i < MAX_ITEMS; i++) {
            release_window(&items[i].window);
            // Zeroing returns the record to the free state (item_type 0) and drops its parent
            // link.
            memset(&items[i], 0, sizeof(uItem));
        }
    }
    free(items);
    items = nullptr;
    total_count = 0;
    // The kind tables are freed without touching their entries, which point into the `items` block
    // freed just above.
    free(timers);
    free(counters);
    free(texts);
    free(gamebars);
    timers = counters = texts = gamebars = nullptr;
    timer_count = counter_count = text_count = gamebar_count = 0;
}

// Only pointers are cleared. Strings and the attached_items array stay for
// shutdown_counters_and_timers, whose release calls then skip the nulled handles.
void forget_window_system_objects(void) {
    for (uint32_t i = 0; items != nullptr && i < total_count && i < MAX_ITEMS; i++) {
        uItem *item = &items[i];
        item->window.window = nullptr;
        item->window.renderer = nullptr;
        item->font.font = nullptr;
        item->common.background = nullptr;
        // The union member is checked against item_type before it is cleared, as in release_kind.
        if (item->item_type == eType_Text) item->t.text.texture = nullptr;
        if (item->item_type == eType_GameBar) item->t.game_bar.bar = nullptr;
    }
}
