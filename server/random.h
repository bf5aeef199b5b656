// The server's xoshiro256** generator, seeded from the clock at start.
#ifndef TICKBOARD_SERVER_RANDOM_H
#define TICKBOARD_SERVER_RANDOM_H

#include <cstdint>

typedef struct xoshiro256ss_state {
    uint64_t s[4];
} xoshiro256ss_state;

extern xoshiro256ss_state state;

uint64_t seed_random(void);  // always 0
uint64_t xoshiro256ss(void);
uint64_t random_get_u64(void);
int64_t random_get_i64(void);
uint32_t random_get_u32(void);
int32_t random_get_i32(void);
// Low 32 bits of one output modulo max_n; max_n must be at least 1.
int32_t random_zero_or_less_than_n(uint32_t max_n);

#endif
