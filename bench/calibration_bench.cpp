// The calibration as the number of references grows, and the calibrated fix
// with its consider ellipse.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "support/calibration_world.h"

namespace {

using namespace twostar::testing;

// The four references of the Monte Carlo, repeated with sites shifted so that none coincide.
CalibrationDraw drawWith(int references) {
    CalibrationWorld w = fourReferences();
    const std::vector<GeoPoint> four = w.sites;
    w.sites.clear();
    for (int i = 0; i < references; ++i) {
        GeoPoint site = four[static_cast<std::size_t>(i % 4)];
        site.lat += 0.01 * (i / 4);
        w.sites.push_back(site);
    }
    std::mt19937_64 random(1);
    return draw(w, &random);
}

void calibrate(benchmark::State &state) {
    const CalibrationDraw d = drawWith(static_cast<int>(state.range(0)));
    Calibration c{};
    for (auto _ : state) {
        TwoStar_CALIBRATE(&d.setup, d.references.data(), static_cast<int>(d.references.size()), &c, nullptr);
        benchmark::DoNotOptimize(c);
    }
}

void calibratedFix(benchmark::State &state) {
    const CalibrationDraw d = drawWith(4);
    Calibration c{};
    TwoStar_CALIBRATE(&d.setup, d.references.data(), 4, &c, nullptr);
    const FixPrior prior = {&c, 0, 0};
    FixReport report{};
    ConsiderQuality q{};
    for (auto _ : state) {
        TwoStar_FIXC(&d.target, &prior, nullptr, &report);
        TwoStar_ERRC(&d.target, &prior, &report.primary.point, &q);
        benchmark::DoNotOptimize(q);
    }
}

}  // namespace

BENCHMARK(calibrate)->Arg(1)->Arg(4)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(calibratedFix)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
