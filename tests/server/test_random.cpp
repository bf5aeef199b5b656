// xoshiro256** against the published reference sequence, and the draws.
#include <gtest/gtest.h>

#include "server/random.h"

namespace {

void reference_state() { state = {{1, 2, 3, 4}}; }

TEST(Xoshiro, ReferenceSequenceFromOneTwoThreeFour) {
    reference_state();
    const uint64_t expected[] = {11520ULL,
                                 0ULL,
                                 1509978240ULL,
                                 1215971899390074240ULL,
                                 1216172134540287360ULL,
                                 607988272756665600ULL,
                                 16172922978634559625ULL};
    for (uint64_t e : expected) EXPECT_EQ(xoshiro256ss(), e);
}

TEST(Xoshiro, ZeroStateStaysZero) {
    state = {{0, 0, 0, 0}};
    for (int i = 0; i < 4; i++) EXPECT_EQ(random_get_u64(), 0u);
    EXPECT_EQ(state.s[0] | state.s[1] | state.s[2] | state.s[3], 0u);
}

// Each draw takes one step: the n-th draw narrows the n-th reference output.
TEST(Xoshiro, DrawsNarrowOneOutputEach) {
    reference_state();
    for (int i = 0; i < 4; i++) random_get_u64();
    EXPECT_EQ(random_get_u32(), 0xE1009D80u);
    reference_state();
    for (int i = 0; i < 4; i++) random_get_u64();
    EXPECT_EQ(random_get_i32(), 0x61009D80);
    reference_state();
    for (int i = 0; i < 6; i++) random_get_u32();
    EXPECT_EQ(random_get_i64(), 0x6071C3C2E143F089LL);
    reference_state();
    EXPECT_EQ(random_get_u64(), 11520u);
}

TEST(Xoshiro, BoundedDrawIsTheRemainderOfTheLow32Bits) {
    reference_state();
    const int32_t by_six[] = {0, 0, 0, 0, 0, 0, 3};
    for (int32_t e : by_six) EXPECT_EQ(random_zero_or_less_than_n(6), e);

    // max_n 1 always gives 0 but still steps the generator.
    reference_state();
    EXPECT_EQ(random_zero_or_less_than_n(1), 0);
    EXPECT_EQ(random_zero_or_less_than_n(1), 0);
    EXPECT_EQ(xoshiro256ss(), 1509978240u);

    // max_n 2^31 keeps the low 31 bits: the fifth output's are 0x61009D80.
    reference_state();
    for (int i = 0; i < 4; i++) xoshiro256ss();
    EXPECT_EQ(random_zero_or_less_than_n(0x80000000u), 0x61009D80);
}

TEST(Xoshiro, SeedingFillsTheStateAndReturnsZero) {
    state = {{0, 0, 0, 0}};
    EXPECT_EQ(seed_random(), 0u);
    EXPECT_NE(state.s[0] | state.s[1] | state.s[2] | state.s[3], 0u);
    // The last step shifts right by 7, the others by 11.
    EXPECT_EQ(state.s[0] >> 53, 0u);
    EXPECT_EQ(state.s[3] >> 57, 0u);
}

}  // namespace
