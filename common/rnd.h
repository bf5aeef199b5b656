// Clock seeding and bounded draws on top of MT19937.
#ifndef TICKBOARD_RND_H
#define TICKBOARD_RND_H

#include <cstdint>

// Seeds with the calendar time in whole seconds.
void reset_rnd_seed(void);
// Uniform in 0 .. maxrnd - 1 (mask and reject); a full 32-bit draw for 0.
uint32_t xrnd(uint32_t maxrnd);

#endif
