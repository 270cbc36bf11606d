// The orbits' exports per instant: SGP4/SDP4 with the frames, and an
// ephemeris message read and interpolated (the message is read once a call).
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "twostar.h"

namespace {

// Two-line elements are laid out by column and each line ends in a checksum digit, so an edit has
// to keep the spacing and renew the last digit.
const char *const kGeoLine1 = "1 41000U 15001A   26358.50000000  .00000012  00000-0  00000-0 0  9994";
const char *const kGeoLine2 = "2 41000   0.0512  87.1234 0002041 201.7722 158.4431  1.00271790 40500";
const char *const kLeoLine1 = "1 25544U 98067A   26358.25000000  .00016717  00000-0  30270-3 0  9998";
const char *const kLeoLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50377579 80208";
constexpr double kChristmasNoon = 1798113600;

std::vector<double> instants(int count, double step) {
    std::vector<double> at;
    // Each instant is computed from the start and not from the one before, so rounding does not
    // build up; a count of 1 gives the start alone.
    for (int i = 0; i < count; ++i) at.push_back(kChristmasNoon + step * i);
    return at;
}

// Instants per call as the argument: the elements are read and initialised once a call.
void tle(benchmark::State &state, const char *line1, const char *line2) {
    const std::vector<double> at = instants(static_cast<int>(state.range(0)), 60);
    std::vector<OrbitState> out(at.size());
    for (auto _ : state) {
        TwoStar_TLE(line1, line2, at.data(), static_cast<int>(at.size()), nullptr, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Counts instants, so the rate is in instants per second. Comparing 1 with 1000 a call shows
    // how much of the time goes into reading and initialising the elements.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(tle, geostationary, kGeoLine1, kGeoLine2)->Arg(1)->Arg(1000);
BENCHMARK_CAPTURE(tle, low_orbit, kLeoLine1, kLeoLine2)->Arg(1)->Arg(1000);

void ephemeris(benchmark::State &state) {
    // The file is read before the timed loop, which leaves only the export's work on the text to
    // be measured. The macro has to expand to a quoted string, since the path is joined from
    // adjacent literals.
    std::ifstream in(TWOSTAR_TEST_DATA "/geo_gcrf.oem");
    std::stringstream text;
    text << in.rdbuf();
    const std::string message = text.str();
    const std::vector<double> at = instants(static_cast<int>(state.range(0)), 10);
    std::vector<OrbitState> out(at.size());
    for (auto _ : state) {
        TwoStar_OEM(message.c_str(), at.data(), static_cast<int>(at.size()), nullptr, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ephemeris)->Arg(1)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
