// Pictures, glyph atlases and item windows, made while loading.
//
// Glyph atlas: every character of an item's dictionary rendered by itself in
// the item's colour (opaque), placed side by side in one row from x 0, with
// 16 spare pixels at the right; `dict_offset`[c] and `dict_width`[c] give
// where the glyph of byte c lies (the last copy when c repeats), 0 for bytes
// outside the dictionary; `dict_height` is the tallest glyph. The dictionary
// is read as Latin-1: byte c is the glyph of code point c.
//
// Windows open at (0, 0) without flags, with an accelerated renderer or, when
// that fails, a software one, titled with `common.window_title` (UTF-8, as
// the window system takes it). A top-level item with a background picture
// gets a window of the picture's size; one with a font and still no window
// gets a window sized to its template text, rendered as UTF-8. Every texture
// is made by the renderer GetWindow returns for the item, so attached items
// use their game bar's.
#ifndef TICKBOARD_SERVER_GRAPHICS_H
#define TICKBOARD_SERVER_GRAPHICS_H

#include "server/items.h"

// Both return 0 on success, 1 after logging the failure.
int do_background_load(uItem *item, uCommon *common, uFont *font, uWindow *window, const char *image_dir);
int do_font_load(uItem *item, const char *templ, const char *dict, uCommon *common, uFont *font);

// Opens a window of the given size with its renderer into `window` (which
// then owns both); 0 on success, 1 after logging. The window stays recorded
// even when no renderer could be made, so shutdown still closes it.
int create_item_window(const char *title, int width, int height, uWindow *window);

// The caption texture of a text (its UTF-8 text without padding, in its font
// and colour; a character the font lacks shows as the font's missing-glyph
// box); none for an empty caption or a text without font. 0, or 1 after
// logging.
int create_caption_texture(uItem *item);
// A game bar's picture (`t.game_bar.filename` inside `image_dir`), its window
// of the picture's size and the bar texture; `group` names it in messages.
// 0, or 1 after logging.
int create_gamebar_window(uItem *item, const char *group, const char *image_dir);

// The glyph colour of 0xRRGGBB, opaque.
SDL_Color glyph_colour(uint32_t rgb);

#endif
