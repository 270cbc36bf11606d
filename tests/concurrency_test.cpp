// Fixes computed on several threads at once equal the single-threaded ones
// bit for bit: the library keeps no state between or across calls.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "support/scenario.h"

namespace twostar {
namespace {

using testing::makeScenario;
using testing::Scenario;

bool sameBits(const FixResult &a, const FixResult &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Concurrency, SimultaneousFixesEqualTheSingleThreadedOnes) {
    const std::array<Scenario, 2> scenarios = {makeScenario(testing::Setup{}),
                                               makeScenario(testing::equatorialSetup())};
    std::array<FixResult, 2> alone;
    for (std::size_t i = 0; i < scenarios.size(); ++i) alone[i] = testing::fix(scenarios[i]);

    constexpr int kThreads = 4;
    std::vector<std::array<FixResult, 2>> together(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            // Half the threads take the scenarios in the other order.
            for (std::size_t k = 0; k < scenarios.size(); ++k) {
                const std::size_t i = (k + t) % scenarios.size();
                together[t][i] = testing::fix(scenarios[i]);
            }
        });
    for (std::thread &thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t)
        for (std::size_t i = 0; i < scenarios.size(); ++i)
            EXPECT_TRUE(sameBits(together[t][i], alone[i])) << "thread " << t << ", scenario " << i;
}

}  // namespace
}  // namespace twostar
