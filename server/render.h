// Drawing items into their windows, once per frame.
#ifndef TICKBOARD_SERVER_RENDER_H
#define TICKBOARD_SERVER_RENDER_H

#include "server/main.h"

void RenderDigit(SDL_Renderer *renderer, uint8_t c, uFont *font, SDL_Rect *sr, SDL_Rect *dr);
void DrawGameBar(uItem *gb);
int text_function(void *data);
int timer_function(void *data);
int counter_function(void *data);

#endif
