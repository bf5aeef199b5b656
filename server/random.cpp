// xoshiro256** over module state, seeded once from the tick counter and the
// calendar clock.
#include "server/random.h"

#include <SDL.h>

#include <ctime>

xoshiro256ss_state state;

// k must lie in 1 to 63, since k = 0 would shift by 64. The callers pass 7 and 45.
static inline uint64_t rol64(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Five tick readings and the calendar time are folded into one running value. Each state word is
// cut from it after further mixing, so later words depend on every earlier input, and s[3] also
// takes t5.
uint64_t seed_random(void) {
    uint64_t t1 = SDL_GetTicks64();
    uint64_t t2 = SDL_GetTicks64();
    uint64_t t3 = SDL_GetTicks64();
    uint64_t t4 = SDL_GetTicks64();
    uint64_t t5 = SDL_GetTicks64();
    uint64_t w = static_cast<uint64_t>(static_cast<int64_t>(time(nullptr)));
    uint64_t a = (t1 << 7) + 0x0A3B19534A39B70DULL;
    a *= 0x00DA9422E4DD58B5ULL;
    a += t2 << 11;
    a *= 0x00DA9422E4DD58B5ULL;
    a += w << 3;
    state.s[0] = a >> 11;
    a *= 0x01B0373712FAD5C9ULL;
    a += t3 << 11;
    state.s[1] = a >> 11;
    a *= 0x0A3B19554A39B70DULL;
    a += t4 << 17;
    state.s[2] = a >> 11;
    state.s[3] = ((t5 << 11) + 0x02545F414F6CDD1DULL + a) >> 7;
    return 0;
}

uint64_t xoshiro256ss(void) {
    uint64_t *s = state.s;
    // The output comes from s[1] before this step changes it.
    uint64_t result = rol64(s[1] * 5, 7) * 9;
    // The shifted s[1] is kept before s[1] is overwritten two lines below.
    uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rol64(s[3], 45);
    return result;
}

uint64_t random_get_u64(void) { return xoshiro256ss(); }

// Clearing the top bit keeps the result in 0 to INT64_MAX. random_get_i32 does the same for 0 to
// 2^31-1.
int64_t random_get_i64(void) { return static_cast<int64_t>(xoshiro256ss() & 0x7FFFFFFFFFFFFFFFULL); }

uint32_t random_get_u32(void) { return static_cast<uint32_t>(xoshiro256ss()); }

int32_t random_get_i32(void) { return static_cast<int32_t>(xoshiro256ss() & 0x7FFFFFFFu); }

// Example: with max_n 10 and low bits 1234567, the result is 7. max_n 0 would divide by zero.
int32_t random_zero_or_less_than_n(uint32_t max_n) {
    uint32_t low = static_cast<uint32_t>(xoshiro256ss());
    return static_cast<int32_t>(low % max_n);
}
