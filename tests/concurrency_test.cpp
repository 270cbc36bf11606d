// Fixes computed on several threads at once equal the single-threaded ones
// bit for bit: the library keeps no state between or across calls.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "support/drift.h"
#include "support/scenario.h"

namespace twostar {
namespace {

using testing::makeScenario;
using testing::Scenario;

bool sameBits(const FixResult &a, const FixResult &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

constexpr int kThreads = 4;

// run(t) on kThreads threads started together.
template <class Run>
void onThreadsAtOnce(const Run &run) {
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            run(t);
        });
    for (std::thread &thread : threads) thread.join();
}

TEST(Concurrency, SimultaneousFixesEqualTheSingleThreadedOnes) {
    const std::array<Scenario, 2> scenarios = {makeScenario(testing::Setup{}),
                                               makeScenario(testing::equatorialSetup())};
    std::array<FixResult, 2> alone;
    for (std::size_t i = 0; i < scenarios.size(); ++i) alone[i] = testing::fix(scenarios[i]);

    std::vector<std::array<FixResult, 2>> together(kThreads);
    onThreadsAtOnce([&](int t) {
        // Half the threads take the scenarios in the other order.
        for (std::size_t k = 0; k < scenarios.size(); ++k) {
            const std::size_t i = (k + t) % scenarios.size();
            together[t][i] = testing::fix(scenarios[i]);
        }
    });

    for (int t = 0; t < kThreads; ++t)
        for (std::size_t i = 0; i < scenarios.size(); ++i)
            EXPECT_TRUE(sameBits(together[t][i], alone[i])) << "thread " << t << ", scenario " << i;
}

// The combined fix of two sets, one resolved by drift, one of copies of the
// equatorial scenario whose two crossings are ambiguous; fix, alternative
// and fits alike.
struct Combined {
    MultiFix fix, alternative;
    std::vector<MeasurementFit> fits;
};

Combined combined(const std::vector<Measurement> &ms) {
    Combined c{{}, {}, std::vector<MeasurementFit>(ms.size())};
    TwoStar_MULTIS(ms.data(), static_cast<int>(ms.size()), nullptr, &c.fix, &c.alternative, c.fits.data());
    return c;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Field by field: the records' padding holds whatever the stack held.
bool sameBits(const MultiFix &a, const MultiFix &b) {
    const double as[] = {a.position.lon, a.position.lat, a.position.height, a.semiMajor, a.semiMinor,
                         a.orientation, a.cep50, a.covarianceEast, a.covarianceNorth, a.covarianceEastNorth,
                         a.cost, a.pValue};
    const double bs[] = {b.position.lon, b.position.lat, b.position.height, b.semiMajor, b.semiMinor,
                         b.orientation, b.cep50, b.covarianceEast, b.covarianceNorth, b.covarianceEastNorth,
                         b.cost, b.pValue};
    for (std::size_t i = 0; i < std::size(as); ++i)
        if (!sameBits(as[i], bs[i])) return false;
    return a.degreesOfFreedom == b.degreesOfFreedom && a.outliers == b.outliers && a.candidates == b.candidates &&
           a.iterations == b.iterations && a.status == b.status;
}

bool sameBits(const MeasurementFit &a, const MeasurementFit &b) {
    return sameBits(a.tdoaResidual, b.tdoaResidual) && sameBits(a.fdoaResidual, b.fdoaResidual) &&
           sameBits(a.tdoaNormalised, b.tdoaNormalised) && sameBits(a.fdoaNormalised, b.fdoaNormalised) &&
           a.outlier == b.outlier;
}

bool sameBits(const Combined &a, const Combined &b) {
    if (!sameBits(a.fix, b.fix) || !sameBits(a.alternative, b.alternative)) return false;
    for (std::size_t i = 0; i < a.fits.size(); ++i)
        if (!sameBits(a.fits[i], b.fits[i])) return false;
    return true;
}

TEST(Concurrency, SimultaneousCombinedFixesEqualTheSingleThreadedOnes) {
    const ErrorSigmas sigmas = {100e-9, 10e-3, 0, 0};
    std::vector<Measurement> drifting;
    for (double hours : {0.0, 2.0, 4.0, 6.0})
        drifting.push_back(testing::measurementOf(testing::DriftingPass().at(hours), sigmas));
    const std::vector<Measurement> equatorial(
        3, testing::measurementOf(makeScenario(testing::equatorialSetup()), sigmas));
    const std::array<std::vector<Measurement>, 2> sets = {drifting, equatorial};
    std::array<Combined, 2> alone = {combined(sets[0]), combined(sets[1])};
    ASSERT_EQ(alone[0].fix.status, TWOSTAR_MULTI_OK);
    ASSERT_EQ(alone[1].fix.status, TWOSTAR_MULTI_AMBIGUOUS);

    std::vector<std::array<Combined, 2>> together(kThreads);
    onThreadsAtOnce([&](int t) {
        for (std::size_t k = 0; k < sets.size(); ++k) {
            const std::size_t i = (k + t) % sets.size();
            together[t][i] = combined(sets[i]);
        }
    });

    for (int t = 0; t < kThreads; ++t)
        for (std::size_t i = 0; i < sets.size(); ++i)
            EXPECT_TRUE(sameBits(together[t][i], alone[i])) << "thread " << t << ", set " << i;
}

}  // namespace
}  // namespace twostar
