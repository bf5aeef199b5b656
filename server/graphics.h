// Pictures, glyph atlases and item windows, made while loading.
#ifndef TICKBOARD_SERVER_GRAPHICS_H
#define TICKBOARD_SERVER_GRAPHICS_H

#include "server/main.h"

// Both return 0 on success, 1 after logging the failure.
int do_background_load(uItem *item, uCommon *common, uFont *font, uWindow *window);
int do_font_load(uItem *item, const char *templ, const char *dict, uCommon *common, uFont *font);

#endif
