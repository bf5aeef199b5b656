// Placeholder until pictures, atlases and windows land.
#include "server/graphics.h"

int do_background_load(uItem *, uCommon *, uFont *, uWindow *) { return 0; }
int do_font_load(uItem *, const char *, const char *, uCommon *, uFont *) { return 0; }
