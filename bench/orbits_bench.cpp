// The element-set parser and SGP4/SDP4: one parse, one initialisation, and
// one propagation near the Earth and in the geostationary ring. A resonant
// orbit integrates from epoch in half-day steps on every call, so its cost
// grows with the time from epoch: a day and thirty days are both measured.
#include <benchmark/benchmark.h>

#include "orbits/sgp4.h"

namespace {

using namespace twostar::orbits;

// Catalogue numbers 5 (near-Earth) and 28626 (geostationary) of the verification set.
constexpr const char *kNearLine1 = "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753";
constexpr const char *kNearLine2 = "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667";
constexpr const char *kGeoLine1 = "1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190";
constexpr const char *kGeoLine2 = "2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  4891";

void parse(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(parseTle(kNearLine1, kNearLine2));
}

void initialise(benchmark::State &state, const char *line1, const char *line2) {
    const TwoLineElements elements = parseTle(line1, line2).elements;
    for (auto _ : state) benchmark::DoNotOptimize(initSgp4(elements));
}

void propagateTo(benchmark::State &state, const char *line1, const char *line2, double minutes) {
    const Sgp4Model model = initSgp4(parseTle(line1, line2).elements).model;
    TemeState out{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(propagate(model, minutes, out));
        benchmark::DoNotOptimize(out);
    }
}

}  // namespace

BENCHMARK(parse);
BENCHMARK_CAPTURE(initialise, near_earth, kNearLine1, kNearLine2);
BENCHMARK_CAPTURE(initialise, geostationary, kGeoLine1, kGeoLine2);
BENCHMARK_CAPTURE(propagateTo, near_earth_1_day, kNearLine1, kNearLine2, 1440.0);
BENCHMARK_CAPTURE(propagateTo, geostationary_1_day, kGeoLine1, kGeoLine2, 1440.0);
BENCHMARK_CAPTURE(propagateTo, geostationary_30_days, kGeoLine1, kGeoLine2, 43200.0);
BENCHMARK_MAIN();
