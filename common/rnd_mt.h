// MT19937, the 32-bit Mersenne Twister of Matsumoto and Nishimura, as in
// their reference code (init_genrand seeding; unseeded draws seed with 5489).
#ifndef TICKBOARD_RND_MT_H
#define TICKBOARD_RND_MT_H

#include <cstdint>

void init_genrand(uint32_t s);
uint32_t genrand_int32(void);
int32_t genrand_int31(void);

#endif
