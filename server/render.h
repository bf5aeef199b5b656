// Drawing items into their windows. Drawing only draws: it never changes an
// item or writes a file.
//
// Frame order (the frame loop calls these): DrawGameBar for every game bar,
// text_function for every text (attached texts are drawn by their game bar),
// timer_function for every timer, counter_function for every counter; then
// every window with a renderer of its own is presented. Each item draws with
// the renderer GetWindow returns for it; an item without one draws nothing.
//
// Counters and timers are copied glyph by glyph out of their atlas, at the
// glyph's own size, from (print_col, print_row) to the right:
//  - counter: a sign cell ("-" or " ") and the last four digits of the
//    magnitude, leading zeros left out unless `lead_zeroes` is set;
//  - timer: "DD HH:MM:SS", or with `dont_display_days` the hours with every
//    digit and the days folded in ("H:MM:SS" up to "2399:MM:SS"); a time past
//    99 days 23:59:59 shows as that. It shows its `ticks` as they stand: the
//    loop brings running timers up to date before drawing. A countdown shows
//    its time left, rounded up to the whole second.
// A text's caption is stretched over its whole window; inside a game bar it
// is drawn at its offsets at its own size, squeezed to the bar's window.
#ifndef TICKBOARD_SERVER_RENDER_H
#define TICKBOARD_SERVER_RENDER_H

#include "server/items.h"

// Copies the glyph of c from the atlas to dr (sets sr and dr's size); a
// character outside the dictionary has width 0 and draws nothing. The caller
// moves dr->x on by sr->w.
void RenderDigit(SDL_Renderer *renderer, uint8_t c, uFont *font, SDL_Rect *sr, SDL_Rect *dr);
void DrawGameBar(uItem *gb);

// What a counter or timer shows: its characters in drawing order, with their
// count.
typedef struct udtShownText {
    uint8_t len;
    uint8_t c[15];
} uShownText;

// The text the item's drawing function copies out of its atlas, from its
// current state (a timer is not advanced here).
void timer_shown_text(const uItem *item, uShownText *out);
void counter_shown_text(const uItem *item, uShownText *out);
bool same_shown_text(const uShownText *a, const uShownText *b);
// `data` is the item record; the result is always 0.
int text_function(void *data);
int timer_function(void *data);
int counter_function(void *data);

#endif
