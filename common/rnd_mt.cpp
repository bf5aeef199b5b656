#include "common/rnd_mt.h"

// Period parameters of MT19937.
static constexpr int N = 624;
static constexpr int M = 397;
static constexpr uint32_t MATRIX_A = 0x9908b0dfu;
static constexpr uint32_t UPPER_MASK = 0x80000000u;
static constexpr uint32_t LOWER_MASK = 0x7fffffffu;

// Generator state, one per process.
static uint32_t state[N];
static int left = 1;  // outputs before the next regeneration
static bool initf = false;
static uint32_t *next = nullptr;  // read position in state

void init_genrand(uint32_t s) {
    state[0] = s;
    for (int j = 1; j < N; j++)
        state[j] = 1812433253u * (state[j - 1] ^ (state[j - 1] >> 30)) + static_cast<uint32_t>(j);
    left = 1;
    initf = true;
}

static uint32_t mix_bits(uint32_t u, uint32_t v) { return (u & UPPER_MASK) | (v & LOWER_MASK); }

static uint32_t twist(uint32_t u, uint32_t v) { return (mix_bits(u, v) >> 1) ^ ((v & 1u) ? MATRIX_A : 0u); }

// Regenerates the whole block; an unseeded generator takes the reference
// default seed first.
static void next_state(void) {
    if (!initf) init_genrand(5489u);
    left = N;
    next = state;
    uint32_t *p = state;
    for (int j = N - M + 1; --j; p++) *p = p[M] ^ twist(p[0], p[1]);
    for (int j = M; --j; p++) *p = p[M - N] ^ twist(p[0], p[1]);
    *p = p[M - N] ^ twist(p[0], state[0]);
}

uint32_t genrand_int32(void) {
    if (--left == 0) next_state();
    uint32_t y = *next++;
    y ^= (y >> 11);
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= (y >> 18);
    return y;
}

int32_t genrand_int31(void) { return static_cast<int32_t>(genrand_int32() >> 1); }
