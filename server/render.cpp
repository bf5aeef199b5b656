// Placeholder until item drawing lands: draws nothing.
#include "server/render.h"

void RenderDigit(SDL_Renderer *, uint8_t, uFont *, SDL_Rect *, SDL_Rect *) {}
void DrawGameBar(uItem *) {}
int text_function(void *) { return 0; }
int timer_function(void *) { return 0; }
int counter_function(void *) { return 0; }
