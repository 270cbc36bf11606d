// The tool's map data: reading the gazetteer (Natural Earth's 1:50m borders
// and GeoNames' places), naming one point with it, and reading the base map
// at each of its scales.
#include <benchmark/benchmark.h>

#include "data_folder.h"
#include "gazetteer.h"
#include "map_basemap.h"

namespace {

using namespace twostar::cli;

void LoadGazetteer(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(loadGazetteer(dataFolder()));
}
BENCHMARK(LoadGazetteer)->Unit(benchmark::kMillisecond);

void Whereabouts(benchmark::State &state) {
    const std::optional<Gazetteer> gazetteer = loadGazetteer(dataFolder());
    if (!gazetteer) return state.SkipWithError("no map data: run tools/setup.sh");
    const GeoPoint points[] = {{23.99, 41.47, 0}, {-30, 45, 0}, {-171, 41.5, 0}};  // land, mid-ocean, Pacific
    for (auto _ : state) benchmark::DoNotOptimize(gazetteer->whereabouts(points[state.range(0)]));
}
BENCHMARK(Whereabouts)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void LoadBaseMap(benchmark::State &state) {
    // Extents that take 1:10m, 1:50m and 1:110m.
    const LonLatBox boxes[] = {{20, 30, 38, 45}, {0, 40, 30, 58}, {-100, 40, -60, 60}};
    for (auto _ : state) benchmark::DoNotOptimize(loadBaseMap(dataFolder(), boxes[state.range(0)]));
}
BENCHMARK(LoadBaseMap)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
