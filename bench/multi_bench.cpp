// TwoStar_MULTI as the number of measurements grows: noisy measurements
// spread over the six hours of the drifting pass, the same geometry measured
// again and again without drift, and many copies of one measurement.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support/draws.h"
#include "support/drift.h"
#include "support/quality.h"

namespace {

using namespace twostar::testing;

constexpr std::uint64_t kSeed = 20240917;
constexpr double kPassHours = 6;

// count measurements with drawn errors, at evenly spaced hours of the pass
// (all at hour 0 without drift).
std::vector<Measurement> noisyPass(int count, bool drifting) {
    const DriftingPass pass;
    std::mt19937_64 random(kSeed);
    std::vector<Measurement> ms;
    for (int i = 0; i < count; ++i) {
        const double hours = drifting ? kPassHours * i / count : 0;
        ms.push_back(measurementOf(withErrors(pass.at(hours), kMeasurementErrors, random), kMeasurementErrors));
    }
    return ms;
}

void combine(benchmark::State &state, const std::vector<Measurement> &ms) {
    MultiFix fix;
    std::vector<MeasurementFit> fits(ms.size());
    for (auto _ : state) {
        TwoStar_MULTI(ms.data(), static_cast<int>(ms.size()), nullptr, &fix, fits.data());
        benchmark::DoNotOptimize(fix);
    }
    state.counters["status"] = fix.status;
    state.counters["candidates"] = fix.candidates;
}

void drifting(benchmark::State &state) { combine(state, noisyPass(static_cast<int>(state.range(0)), true)); }

void withoutDrift(benchmark::State &state) {
    combine(state, noisyPass(static_cast<int>(state.range(0)), false));
}

void copies(benchmark::State &state) {
    combine(state, std::vector<Measurement>(static_cast<std::size_t>(state.range(0)), noisyPass(1, false)[0]));
}

}  // namespace

BENCHMARK(drifting)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(TWOSTAR_MULTI_MAX_MEASUREMENTS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(withoutDrift)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(copies)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
