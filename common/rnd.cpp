#include "common/rnd.h"

#include <ctime>

#include "common/rnd_mt.h"

void reset_rnd_seed(void) { init_genrand(static_cast<uint32_t>(time(nullptr))); }

uint32_t xrnd(uint32_t maxrnd) {
    if (maxrnd == 0) return genrand_int32();
    // Smallest 2^k - 1 not below maxrnd; draws above the bound are rejected.
    uint32_t mask = 1;
    while (mask < maxrnd && mask != UINT32_MAX) mask = (mask << 1) | 1u;
    uint32_t r;
    do {
        r = genrand_int32() & mask;
    } while (r >= maxrnd);
    return r;
}
