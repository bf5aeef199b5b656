/*
 * Checks the global random generator against std::mt19937. init_genrand seeds it, genrand_int32
 * and genrand_int31 give raw draws, xrnd draws below a bound by masking and rejecting, and
 * reset_rnd_seed seeds from the clock. The generator's state is shared by every test, so each test
 * seeds it before drawing and compares the results to a reference engine given the same seed.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <set>

#include "common/rnd.h"
#include "common/rnd_mt.h"

namespace {

TEST(Random, ReferenceSequence) {
    init_genrand(5489);
    EXPECT_EQ(genrand_int32(), 3499211612u);
    init_genrand(5489);
    std::mt19937 ref(5489);
    // 2000 draws run past the 624-word state several times, so the refill step is checked too.
    for (int i = 0; i < 2000; i++)  // spans several regenerations
        ASSERT_EQ(genrand_int32(), ref()) << "output " << i;
    init_genrand(5489);
    uint32_t last = 0;
    for (int i = 0; i < 10000; i++) last = genrand_int32();
    // This is the value the C++ standard requires of mt19937's 10000th output at the default seed.
    EXPECT_EQ(last, 4123659995u);
    init_genrand(19650218u);
    std::mt19937 other(19650218u);
    for (int i = 0; i < 700; i++) ASSERT_EQ(genrand_int32(), other());
}

TEST(Random, Int31IsShiftedInt32) {
    init_genrand(1234);
    std::mt19937 ref(1234);
    for (int i = 0; i < 100; i++) {
        // genrand_int31 drops the lowest bit, so it is never negative.
        int32_t v = genrand_int31();
        EXPECT_GE(v, 0);
        EXPECT_EQ(static_cast<uint32_t>(v), ref() >> 1);
    }
}

TEST(Random, BoundedDraws) {
    init_genrand(42);
    // A bound of 1 leaves only 0.
    for (int i = 0; i < 200; i++) EXPECT_EQ(xrnd(1), 0u);
    std::set<uint32_t> seen;
    for (int i = 0; i < 500; i++) {
        uint32_t v = xrnd(6);
        EXPECT_LT(v, 6u);
        seen.insert(v);
    }
    // 500 draws with bound 6 must produce all six values.
    EXPECT_EQ(seen.size(), 6u);
    // 3u << 30 is 3221225472, above 2^31, so its covering mask needs all 32 bits.
    const uint32_t big = 3u << 30;
    bool high = false;
    for (int i = 0; i < 500; i++) {
        uint32_t v = xrnd(big);
        EXPECT_LT(v, big);
        high = high || v >= (1u << 31);  // the top bit is in the mask
    }
    EXPECT_TRUE(high);
}

// xrnd takes the raw output AND the smallest covering mask, rejecting values
// at or above the bound.
TEST(Random, MasksMatchReference) {
    // The mask is the smallest 2^k−1 that is at least the bound: 100 gives 127, and 8 gives 15, so
    // draws 8 to 15 are thrown away and drawn again.
    struct {
        uint32_t bound, mask;
    } cases[] = {{6, 7},
                 {7, 7},
                 {8, 15},
                 {100, 127},
                 {(1u << 31) - 1, 0x7FFFFFFF},
                 {1u << 31, 0xFFFFFFFF},
                 {3u << 30, 0xFFFFFFFF},
                 {0xFFFFFFFF, 0xFFFFFFFF}};
    for (auto &c : cases) {
        // Both engines are seeded again for each case so that rejected draws use up reference
        // outputs in step.
        init_genrand(777);
        std::mt19937 ref(777);
        for (int i = 0; i < 50; i++) {
            uint32_t expected;
            do {
                expected = ref() & c.mask;
            } while (expected >= c.bound);
            ASSERT_EQ(xrnd(c.bound), expected) << "bound " << c.bound;
        }
    }
    init_genrand(5);
    std::mt19937 ref(5);
    // A bound of 0 returns the raw 32-bit draw, with no mask and no rejection.
    EXPECT_EQ(xrnd(0), ref());  // full draw
}

TEST(Random, ClockSeed) {
    // Seeding with the clock is init_genrand(time()); retry when the second
    // turns over between the two readings.
    for (int attempt = 0; attempt < 3; attempt++) {
        uint32_t t = static_cast<uint32_t>(time(nullptr));
        // The generator must be seeded from the same second that t was read in, or the sequences
        // differ.
        reset_rnd_seed();
        uint32_t drawn = genrand_int32();
        if (static_cast<uint32_t>(time(nullptr)) != t) continue;
        std::mt19937 ref(t);
        EXPECT_EQ(drawn, ref());
        return;
    }
    FAIL() << "clock kept moving across the second";
}

}  // namespace
