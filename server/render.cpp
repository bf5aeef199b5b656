// Per-frame drawing of game bars, texts, timers and counters.
#include "server/render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "server/items.h"

namespace {

// Sets the renderer's draw colour to 0xRRGGBB, opaque.
void set_draw_colour(SDL_Renderer *renderer, uint32_t rgb) {
    SDL_SetRenderDrawColor(renderer, static_cast<Uint8>((rgb >> 16) & 0xFF), static_cast<Uint8>((rgb >> 8) & 0xFF),
                           static_cast<Uint8>(rgb & 0xFF), 255);
}

// Draws one glyph and moves the destination on by its width.
void draw_char(SDL_Renderer *renderer, uint8_t c, uFont *font, SDL_Rect *sr, SDL_Rect *dr) {
    RenderDigit(renderer, c, font, sr, dr);
    dr->x += sr->w;
}

// The character of a digit value, 0 to 9.
uint8_t digit_char(uint64_t value) { return static_cast<uint8_t>('0' + value); }

// The renderer an item draws with; null when it has no window to draw into.
SDL_Renderer *target_renderer(uItem *item) { return GetWindow(item)->renderer; }

void put_char(uShownText *out, uint8_t c) {
    if (out->len < sizeof(out->c)) out->c[out->len++] = c;
}

// Every decimal digit of value, at least `width` of them.
void put_number(uShownText *out, uint64_t value, int width) {
    char digits[24];
    snprintf(digits, sizeof(digits), "%0*llu", width, static_cast<unsigned long long>(value));
    for (const char *p = digits; *p != '\0'; p++) put_char(out, static_cast<uint8_t>(*p));
}

// Copies the shown characters out of the item's atlas from (print_col,
// print_row) to the right.
void draw_text(SDL_Renderer *renderer, uItem *item, const uShownText *text) {
    SDL_Rect sr = {0, 0, 0, 0};
    SDL_Rect dr = {static_cast<int>(item->common.print_col), static_cast<int>(item->common.print_row), 0, 0};
    for (uint8_t i = 0; i < text->len; i++) draw_char(renderer, text->c[i], &item->font, &sr, &dr);
}

}  // namespace

void RenderDigit(SDL_Renderer *renderer, uint8_t c, uFont *font, SDL_Rect *sr, SDL_Rect *dr) {
    sr->x = font->dict_offset[c];
    sr->y = 0;
    sr->w = font->dict_width[c];
    sr->h = font->dict_height;
    dr->w = sr->w;
    dr->h = sr->h;
    if (sr->w == 0 || font->font == nullptr) return;
    SDL_RenderCopy(renderer, font->font, sr, dr);
}

void DrawGameBar(uItem *gb) {
    SDL_Renderer *renderer = gb->window.renderer;
    if (renderer == nullptr) return;
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, gb->t.game_bar.bar, nullptr, nullptr);
    for (int i = 0; i < gb->t.game_bar.child_count; i++) {
        const uItem *child = gb->t.game_bar.attached_items[i];
        // An empty caption has no texture and so nothing to draw.
        if (child == nullptr || child->item_type != eType_Text || child->t.text.texture == nullptr) continue;
        int w = 0;
        int h = 0;
        SDL_QueryTexture(child->t.text.texture, nullptr, nullptr, &w, &h);
        SDL_Rect dst;
        dst.x = static_cast<int>(child->common.print_col);
        dst.y = static_cast<int>(child->common.print_row);
        dst.w = std::min(w, static_cast<int>(gb->window.width));
        dst.h = std::min(h, static_cast<int>(gb->window.height));
        SDL_RenderCopy(renderer, child->t.text.texture, nullptr, &dst);
    }
}

int text_function(void *data) {
    uItem *item = static_cast<uItem *>(data);
    if (item->parent != nullptr) return 0;
    SDL_Renderer *renderer = item->window.renderer;
    if (renderer == nullptr) return 0;
    set_draw_colour(renderer, item->common.bg_colour);
    SDL_RenderClear(renderer);
    if (item->t.text.texture != nullptr) SDL_RenderCopy(renderer, item->t.text.texture, nullptr, nullptr);
    return 0;
}

void timer_shown_text(const uItem *item, uShownText *out) {
    const uTimerData *timer = &item->t.timer;
    // A timer shows at most 99 days 23:59:59 (2399:59:59 without the day
    // field), the longest countdown: both fit the window the timer template
    // sizes, while a third day digit may not. A longer time holds there.
    uint64_t s = std::min(timer_shown_ms(timer), MAX_COUNTDOWN_MS) / 1000;
    uint64_t seconds = s % 60;
    uint64_t m = s / 60;
    uint64_t minutes = m % 60;
    uint64_t h = m / 60;
    uint64_t hours = h % 24;
    uint64_t days = h / 24;

    out->len = 0;
    if (!timer->dont_display_days) {
        put_number(out, days, 2);
        put_char(out, ' ');
        put_number(out, hours, 2);
    } else {
        put_number(out, hours + days * 24, 1);
    }
    put_char(out, ':');
    put_char(out, digit_char(minutes / 10));
    put_char(out, digit_char(minutes % 10));
    put_char(out, ':');
    put_char(out, digit_char(seconds / 10));
    put_char(out, digit_char(seconds % 10));
}

void counter_shown_text(const uItem *item, uShownText *out) {
    out->len = 0;
    int64_t value = item->t.counter.counter;
    // The magnitude as unsigned, so the smallest 64-bit value negates safely.
    uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    put_char(out, value < 0 ? '-' : ' ');

    uint64_t thousands = (v / 1000) % 10;
    uint64_t hundreds = (v / 100) % 10;
    uint64_t tens = (v / 10) % 10;
    uint64_t units = v % 10;
    bool all = item->t.counter.lead_zeroes;
    if (all || thousands != 0) put_char(out, digit_char(thousands));
    if (all || thousands != 0 || hundreds != 0) put_char(out, digit_char(hundreds));
    if (all || thousands != 0 || hundreds != 0 || tens != 0) put_char(out, digit_char(tens));
    put_char(out, digit_char(units));
}

bool same_shown_text(const uShownText *a, const uShownText *b) {
    return a->len == b->len && memcmp(a->c, b->c, a->len) == 0;
}

int timer_function(void *data) {
    uItem *item = static_cast<uItem *>(data);
    SDL_Renderer *renderer = target_renderer(item);
    if (renderer == nullptr) return 0;
    set_draw_colour(renderer, item->common.bg_colour);
    if (item->parent == nullptr) SDL_RenderClear(renderer);
    uShownText text;
    timer_shown_text(item, &text);
    draw_text(renderer, item, &text);
    return 0;
}

int counter_function(void *data) {
    uItem *item = static_cast<uItem *>(data);
    SDL_Renderer *renderer = target_renderer(item);
    if (renderer == nullptr) return 0;
    set_draw_colour(renderer, item->common.bg_colour);
    if (item->parent == nullptr) SDL_RenderClear(renderer);
    if (item->common.background != nullptr) SDL_RenderCopy(renderer, item->common.background, nullptr, nullptr);
    uShownText text;
    counter_shown_text(item, &text);
    draw_text(renderer, item, &text);
    return 0;
}
