// Writes the seed corpus of the fuzz targets: realistic geostationary
// scenarios, some of them degenerate, with areas around their emitters and,
// for the quality, the emitter or the fix as the point.
// Usage: twostar_make_corpus <corpus directory>   (fuzz/corpus in the tree)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "support/standard_scenarios.h"

namespace {

using namespace twostar::testing;
using twostar::fuzz::Input;
using twostar::fuzz::Records;

constexpr std::uint8_t kNoNullArgument = 0xFF;
constexpr std::uint8_t kTimeLine = 0, kFrequencyLine = 1;

struct Named {
    std::string name;
    Scenario scenario;
};

// Satellites at rest: no Doppler shift anywhere, every node lies on the
// frequency-difference line.
Scenario atRest() {
    Setup setup;
    for (SatState *sat : {&setup.sat1, &setup.sat2}) sat->vx = sat->vy = sat->vz = 0;
    return makeScenario(setup);
}

std::vector<Named> scenarios() {
    Setup elsewhere;
    elsewhere.emitter = {60, 10, 0};
    Setup south;
    south.sat1 = geostationary(95.0, {1.1, 0.3, -2.2}, 1.5);
    south.sat2 = geostationary(98.0, {-0.2, 0.8, 1.9}, -0.5);
    south.station1 = {115.9, -31.9, 20};
    south.station2 = {116.4, -32.3, 60};
    south.refSite = {144.9, -37.8, 30};
    south.emitter = {105.0, -35.0, 0};
    return {{"wide-crossing", wideCrossing()},
            {"shallow-crossing", shallowCrossing()},
            {"mirror-solution", mirrorSolution()},
            {"no-crossing", noCrossing()},
            {"elsewhere", makeScenario(elsewhere)},
            {"south", makeScenario(south)},
            {"khz", withFrequencyUnit(wideCrossing(), 1e3)},
            {"at-rest", atRest()}};
}

// Errors of a few tenths of a microsecond and some millihertz.
constexpr ErrorSigmas kMeasurementErrors = {2e-7, 5e-3, 0, 0};
// The same with satellite ephemeris errors of tens of metres and centimetres per second.
constexpr ErrorSigmas kEphemerisErrors = {2e-7, 5e-3, 50, 0.02};

Records recordsOf(const Scenario &s, const SearchArea &area, const GeoPoint &point,
                  const ErrorSigmas &sigmas = kMeasurementErrors) {
    return {s.sat1,      s.sat2,      s.station1, s.station2,  s.refSite,     area,     s.dtoTarget,
            s.dfoTarget, s.dtoRef,    s.dfoRef,   s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef,
            point,       sigmas};
}

SearchArea around(const GeoPoint &p) { return {p.lat - 1, p.lat + 1, p.lon - 3, p.lon + 3}; }

void write(const std::filesystem::path &file, const Input &input) {
    const std::vector<std::uint8_t> bytes = twostar::fuzz::encode(input);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path lines = std::filesystem::path(argv[1]) / "line";
    const std::filesystem::path fix = std::filesystem::path(argv[1]) / "fix";
    const std::filesystem::path quality = std::filesystem::path(argv[1]) / "quality";
    for (const auto &directory : {lines, fix, quality}) std::filesystem::create_directories(directory);

    for (const Named &n : scenarios()) {
        const Scenario &s = n.scenario;
        const Records records = recordsOf(s, around(s.emitter), s.emitter);
        write(lines / ("scx-" + n.name), {kTimeLine, kNoNullArgument, records});
        write(lines / ("pcx-" + n.name), {kFrequencyLine, kNoNullArgument, records});
        write(fix / n.name, {0, kNoNullArgument, records});
        write(quality / n.name, {0, kNoNullArgument, records});
        write(quality / (n.name + "-primary"),
              {0, kNoNullArgument, recordsOf(s, around(s.emitter), twostar::testing::fix(s).primary)});
        write(quality / (n.name + "-ephemeris-errors"),
              {0, kNoNullArgument, recordsOf(s, around(s.emitter), s.emitter, kEphemerisErrors)});
    }

    // Areas at the edges of what the line exports accept.
    const Scenario base = wideCrossing();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *name;
        SearchArea area;
    } areas[] = {
        {"antimeridian", {40, 42, 170, 190}},
        {"inverted", {46, 44, 18, 24}},
        {"nan-bound", {44, 46, nan, 24}},
        {"stalled-latitude", {1e17, 1e18, 18, 24}},
        {"stalled-longitude", {44, 46, 1e17, 1e18}},
        {"huge", {-1e308, 1e308, -1e308, 1e308}},
    };
    for (const auto &a : areas) {
        const Records records = recordsOf(base, a.area, base.emitter);
        write(lines / (std::string("scx-area-") + a.name), {kTimeLine, kNoNullArgument, records});
        write(lines / (std::string("pcx-area-") + a.name), {kFrequencyLine, kNoNullArgument, records});
    }
    // More rows than the row collection reserves.
    write(lines / "pcx-at-rest-many-rows",
          {kFrequencyLine, kNoNullArgument, recordsOf(atRest(), {-180, 180, 20, 21}, base.emitter)});
    return 0;
}
