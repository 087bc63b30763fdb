/*
 * Pins the generator to a known sequence and shows that its state belongs to the calling thread: a
 * new thread starts as if seeded with 1, and neither seeding nor drawing elsewhere disturbs it.
 * The unqualified srand and rand calls resolve to the platform namespace, not to the C library.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/crand.h"

namespace platform {
namespace {

// The classic sequence of the C run-time generator after srand(1).
const int kSeedOneSequence[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

TEST(CRandTest, SeedOneGivesTheClassicSequence)
{
    srand(1);
    for (int expected : kSeedOneSequence) EXPECT_EQ(rand(), expected);
}

TEST(CRandTest, ANewThreadStartsFromSeedOne)
{
    // Move this thread's generator away first: the new thread must not see it.
    srand(12345);
    rand();
    std::vector<int> values;
    std::thread([&] {
        for (int i = 0; i < 5; ++i) values.push_back(rand());
    }).join();
    EXPECT_EQ(values, std::vector<int>(kSeedOneSequence, kSeedOneSequence + 5));
}

TEST(CRandTest, ReseedingRepeatsTheSequenceWithinRange)
{
    // Covers zero and the largest unsigned value as well as an ordinary seed.
    for (unsigned seed : {0u, 7u, 0xFFFFFFFFu}) {
        srand(seed);
        std::vector<int> first;
        for (int i = 0; i < 1000; ++i) {
            int v = rand();
            ASSERT_GE(v, 0);
            ASSERT_LE(v, kRandMax);
            first.push_back(v);
        }
        srand(seed);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(rand(), first[i]) << "seed " << seed << " at " << i;
    }
}

TEST(CRandTest, ThreadsRunIndependentSequences)
{
    const int threads = 4;
    const int count = 5000;
    std::vector<std::vector<int>> results(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Each worker appends to its own vector, and the outer one is sized beforehand, so no lock
        // is needed. t is captured by value because the loop goes on changing it.
        workers.emplace_back([&results, t] {
            // Every thread draws the same sequence, interleaved with the others.
            srand(1);
            for (int i = 0; i < count; ++i) results[t].push_back(rand());
        });
    }
    for (std::thread& w : workers) w.join();
    for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(results[t].size(), static_cast<size_t>(count));
        // Only ten values are known in advance; the remaining draws are checked by comparing whole
        // runs with thread 0.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(results[t][i], kSeedOneSequence[i]);
        EXPECT_EQ(results[t], results[0]);
    }
}

}  // namespace
}  // namespace platform
