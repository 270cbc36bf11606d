// Writes the seed corpus of the fuzz targets: realistic geostationary
// scenarios, some of them degenerate, with areas around their emitters and,
// for the quality, the emitter or the fix as the point; for the combined fix,
// measurements of drifting satellites over small grids; for the check, the
// mistakes it is there for.
// Usage: twostar_make_corpus <corpus directory>   (fuzz/corpus in the tree)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "check/plausibility.h"
#include "fuzz_input.h"
#include "support/calibration_world.h"
#include "support/drift.h"
#include "support/standard_scenarios.h"

namespace {

using namespace twostar::testing;
using twostar::fuzz::Input;
using twostar::fuzz::MultiInput;
using twostar::fuzz::Records;

constexpr std::uint8_t kNoNullArgument = 0xFF;
constexpr std::uint8_t kTimeLine = 0, kFrequencyLine = 1;
constexpr std::uint8_t kCounted = 2;  // the line target's choice of TwoStar_SCXN and TwoStar_PCXN

struct Named {
    std::string name;
    Scenario scenario;
};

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
            {"at-rest", satellitesAtRest()}};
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

void write(const std::filesystem::path &file, const std::vector<std::uint8_t> &bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void write(const std::filesystem::path &file, const Input &input) { write(file, twostar::fuzz::encode(input)); }

void write(const std::filesystem::path &file, const MultiInput &input) {
    write(file, twostar::fuzz::encodeMulti(input));
}

// The combined fix of up to four measurements over a grid; the first one
// absolute, the others relative to it where asked.
MultiInput multiInput(const std::vector<Measurement> &ms, const FixGrid &grid, bool relative = false,
                      std::uint8_t choice = 0) {
    MultiInput input;
    input.choice = static_cast<std::uint8_t>(choice | (ms.size() - 1));
    input.nullArgument = twostar::fuzz::kMultiNoNull;
    input.grid = grid;
    constexpr std::size_t kFields = sizeof(Measurement) / sizeof(double);
    double first[kFields];
    std::memcpy(first, &ms[0], sizeof first);
    for (std::size_t i = 0; i < ms.size(); ++i) {
        input.measurements[i] = ms[i];
        if (i == 0 || !relative) continue;
        input.modes[i] = twostar::fuzz::kMultiRelative;
        double fields[kFields];
        std::memcpy(fields, &ms[i], sizeof fields);
        for (std::size_t k = 0; k < kFields; ++k) fields[k] -= first[k];
        std::memcpy(&input.measurements[i], fields, sizeof fields);
    }
    return input;
}

std::vector<Measurement> driftingPass(std::initializer_list<double> hours, const ErrorSigmas &sigmas) {
    const DriftingPass pass;
    std::vector<Measurement> ms;
    for (double h : hours) ms.push_back(measurementOf(pass.at(h), sigmas));
    return ms;
}

// Seeds of the combined fix: grids small enough for the fuzzer's own, except
// where the grid is given as it is.
void writeMultiSeeds(const std::filesystem::path &multi) {
    using twostar::fuzz::kMultiGridAsGiven;
    const Measurement wide = measurementOf(wideCrossing(), kMeasurementErrors);
    const FixGrid aroundWide = {around(wideCrossing().emitter), 0.2, 0.5};
    // The emitter and, at first, the second crossing of the drifting pass.
    const FixGrid aroundDrift = {{-16, 24, 36, 50}, 0.3, 0.6};
    const std::vector<Measurement> fourHours = driftingPass({0, 2, 4, 6}, kMeasurementErrors);

    write(multi / "one", multiInput({wide}, aroundWide));
    MultiInput standardGrid = multiInput({wide}, aroundWide);
    standardGrid.nullArgument = twostar::fuzz::kMultiGrid;
    write(multi / "one-standard-grid", standardGrid);
    write(multi / "two-drifting", multiInput(driftingPass({0, 3}, kMeasurementErrors), aroundDrift));
    write(multi / "three-drifting", multiInput(driftingPass({0, 1.5, 3}, kMeasurementErrors), aroundDrift));
    write(multi / "four-drifting", multiInput(fourHours, aroundDrift));
    write(multi / "four-drifting-relative", multiInput(fourHours, aroundDrift, true));
    write(multi / "four-ephemeris-errors",
          multiInput(driftingPass({0, 2, 4, 6}, kEphemerisErrors), aroundDrift));
    std::vector<Measurement> outlier = fourHours;
    outlier[2].dtoTarget += 20 * kMeasurementErrors.timeDifference;
    write(multi / "four-one-outlier", multiInput(outlier, aroundDrift));
    // Zero offsets: four copies of one measurement.
    write(multi / "four-copies", multiInput({wide, wide, wide, wide}, aroundWide, true));
    // Both crossings of the mirror scenario, in a grid taller than the fuzzer's own.
    const Measurement mirror = measurementOf(mirrorSolution(), kMeasurementErrors);
    write(multi / "two-mirror", multiInput({mirror, mirror}, {{-35, 35, 16, 26}, 0.5, 0.5},
                                                                     false, kMultiGridAsGiven));
    Setup across;  // satellites either side of 180
    across.sat1 = geostationary(178.5, {0.4, -0.9, 2.6});
    across.sat2 = geostationary(181.5, {-0.7, 0.6, -1.8});
    across.station1 = {178.4, -18.1, 50};
    across.station2 = {177.4, -17.8, 30};
    across.refSite = {-171.8, -13.8, 5};
    across.emitter = {185.0, -21.0, 0};
    write(multi / "antimeridian", multiInput(
                                      {measurementOf(makeScenario(across), kMeasurementErrors)},
                                      {{-26, -16, 175, 195}, 0.2, 0.5}, false, kMultiGridAsGiven));

    // Degenerate: no single fix, no start that solves, refusals.
    write(multi / "no-crossing", multiInput(
                                     {measurementOf(noCrossing(), kMeasurementErrors)}, aroundWide));
    const Measurement resting = measurementOf(satellitesAtRest(), kMeasurementErrors);
    write(multi / "two-at-rest", multiInput({resting, resting}, aroundWide));
    Measurement notANumber = wide;
    notANumber.sat1.x = std::numeric_limits<double>::quiet_NaN();
    write(multi / "two-not-a-number", multiInput({wide, notANumber}, aroundWide));
    Measurement unweighted = wide;
    unweighted.sigmas = {0, 0, 0, 0};
    write(multi / "two-unweighted", multiInput({wide, unweighted}, aroundWide));
    Measurement overflowing = wide;
    overflowing.sigmas.timeDifference = 1e200;  // its square is infinite
    write(multi / "two-overflowing-sigma", multiInput({wide, overflowing}, aroundWide));
    write(multi / "count-zero", multiInput({wide}, aroundWide, false,
                                                                        twostar::fuzz::kMultiInvalidCount));

    // TwoStar_MULTIS: one geometry measured four times (both crossings fit
    // alike), a mask, null settings and a null alternative.
    using twostar::fuzz::kMultiSettings;
    const std::vector<Measurement> still = driftingPass({0, 0, 0, 0}, kMeasurementErrors);
    write(multi / "settings-four-still", multiInput(still, aroundDrift, false, kMultiSettings));
    MultiInput masked = multiInput(fourHours, aroundDrift, false, kMultiSettings);
    masked.elevationMask = 30;
    write(multi / "settings-mask", masked);
    for (const auto &[name, argument] : {std::pair{"settings-null-settings", twostar::fuzz::kMultiGrid},
                                         std::pair{"settings-null-alternative", twostar::fuzz::kMultiAlternative}}) {
        MultiInput input = multiInput({wide}, aroundWide, false, kMultiSettings);
        input.nullArgument = argument;
        write(multi / name, input);
    }
    for (const auto &[name, argument] : {std::pair{"null-measurements", twostar::fuzz::kMultiMeasurements},
                                         std::pair{"null-fix", twostar::fuzz::kMultiFix},
                                         std::pair{"null-fits", twostar::fuzz::kMultiFits}}) {
        MultiInput input = multiInput(driftingPass({0, 3}, kMeasurementErrors), aroundDrift);
        input.nullArgument = argument;
        write(multi / name, input);
    }
}

// Seeds of the check: the scenarios with their emitters, and each first-day
// mistake; the choice byte sets the capacity (3 less than its value).
void writeCheckSeeds(const std::filesystem::path &check) {
    constexpr std::uint8_t kEveryFinding = 3 + TWOSTAR_CHECK_MAX_FINDINGS;
    for (const Named &n : scenarios())
        write(check / n.name, {kEveryFinding, kNoNullArgument, recordsOf(n.scenario, around(n.scenario.emitter),
                                                                         n.scenario.emitter)});
    const Scenario base = wideCrossing();
    const Records good = recordsOf(base, around(base.emitter), base.emitter);
    struct Mistake {
        const char *name;
        void (*make)(Records &);
    };
    const Mistake mistakes[] = {
        {"positions-km",
         [](Records &r) {
             for (SatState *s : {&r.sat1, &r.sat2})
                 for (double *x : {&s->x, &s->y, &s->z}) *x /= 1e3;
         }},
        {"inertial",
         [](Records &r) {
             for (SatState *s : {&r.sat1, &r.sat2}) {
                 s->vx -= twostar::kEarthRotationRate * s->y;
                 s->vy += twostar::kEarthRotationRate * s->x;
             }
         }},
        {"microseconds",
         [](Records &r) {
             for (double *t : {&r.dtoTarget, &r.dtoRef}) *t *= 1e6;
         }},
        {"megahertz",
         [](Records &r) {
             for (double *f : {&r.fUpTarget, &r.fDownTarget, &r.fUpRef, &r.fDownRef}) *f /= 1e6;
         }},
        {"swapped-station", [](Records &r) { std::swap(r.station1.lon, r.station1.lat); }},
        {"far-emitter", [](Records &r) { r.point = {-150, 30, 0}; }},
        {"same-satellite", [](Records &r) { r.sat2 = r.sat1; }},
        {"not-a-number", [](Records &r) { r.refSite.lat = std::numeric_limits<double>::quiet_NaN(); }},
        {"sigma-seconds", [](Records &r) { r.sigmas.timeDifference = 100; }},
        // Once took the Doppler span to infinity and its width to NaN.
        {"overflowing-carrier", [](Records &r) { r.fUpRef = std::numeric_limits<double>::max(); }},
    };
    for (const Mistake &m : mistakes) {
        Records r = good;
        m.make(r);
        write(check / m.name, {kEveryFinding, kNoNullArgument, r});
        write(check / (std::string(m.name) + "-capacity-1"), {4, 40, r});
    }
    write(check / "null-measurement", {kEveryFinding, 0, good});
    write(check / "null-findings", {kEveryFinding, 2, good});
}

void write(const std::filesystem::path &file, const twostar::fuzz::CalibrationInput &input) {
    write(file, twostar::fuzz::encodeCalibration(input));
}

// Four references around the target, with and without errors, and the
// calibration's refusals: no reference, one site, a singular prior, a
// reference that is not a number, and the fixes' heights.
void writeCalibrationSeeds(const std::filesystem::path &calibration) {
    using twostar::fuzz::CalibrationInput;
    const CalibrationWorld world = fourReferences();
    const auto inputOf = [](const CalibrationDraw &d, std::uint8_t choice) {
        CalibrationInput input;
        input.choice = choice;
        input.nullArgument = twostar::fuzz::kCalibrationNoNull;
        input.setup = d.setup;
        for (std::size_t i = 0; i < twostar::fuzz::kMaxReferences; ++i) input.references[i] = d.references[i];
        input.target = d.target;
        return input;
    };
    std::mt19937_64 random(20270102);
    const CalibrationInput exact = inputOf(draw(world, nullptr), 3), drawn = inputOf(draw(world, &random), 3);
    write(calibration / "four-exact", exact);
    write(calibration / "four-drawn", drawn);
    CalibrationInput one = drawn;
    one.choice = 0;
    write(calibration / "one", one);
    CalibrationInput none = drawn;
    none.choice = twostar::fuzz::kCalibrationInvalidCount;
    write(calibration / "count-zero", none);
    CalibrationInput relative = drawn;
    for (std::size_t i = 1; i < twostar::fuzz::kMaxReferences; ++i) {
        relative.modes[i] = twostar::fuzz::kCalibrationRelative;
        relative.references[i] = {};
        relative.references[i].site.lon = static_cast<double>(i) * 3;
    }
    write(calibration / "one-site-relative", relative);
    CalibrationInput singular = drawn;
    singular.setup.sat2Covariance[0] = 0;
    write(calibration / "singular-prior", singular);
    CalibrationInput notANumber = drawn;
    notANumber.references[2].dfo = std::numeric_limits<double>::quiet_NaN();
    write(calibration / "not-a-number", notANumber);
    CalibrationInput high = drawn;
    high.assumedHeight = 1500;
    high.heightSigma = 200;
    write(calibration / "height", high);
    CalibrationInput nullFits = drawn;
    nullFits.nullArgument = twostar::fuzz::kCalibrationFits;
    write(calibration / "null-fits", nullFits);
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
    const std::filesystem::path multi = std::filesystem::path(argv[1]) / "multi";
    const std::filesystem::path check = std::filesystem::path(argv[1]) / "check";
    const std::filesystem::path calibration = std::filesystem::path(argv[1]) / "calibration";
    for (const auto &directory : {lines, fix, quality, multi, check, calibration})
        std::filesystem::create_directories(directory);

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

    // The whole world, where a crossing lies at the bottom of a turn of the
    // frequency-difference line that no row reaches.
    const Scenario americas = twostar::testing::americas();
    write(fix / "americas-whole-world",
          {0, kNoNullArgument, recordsOf(americas, {-90, 90, -180, 180}, americas.emitter)});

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
    // More rows than the row collection reserves, on latitudes beyond the poles that only the sweep traces.
    write(lines / "pcx-at-rest-many-rows",
          {kFrequencyLine, kNoNullArgument, recordsOf(satellitesAtRest(), {-180, 180, 20, 21}, base.emitter)});
    // Both lines' first crossing at exactly -1, which the plain lines' -1 hides and the counted ones keep.
    const Scenario minusOne = onTheReferenceSite({-1, 45, 0});
    const Records atMinusOne = recordsOf(minusOne, {45, 45.5, -1, 1}, minusOne.refSite);
    const std::pair<const char *, int> lineExports[] = {
        {"scx", kTimeLine}, {"pcx", kFrequencyLine}, {"scxn", kTimeLine | kCounted}, {"pcxn", kFrequencyLine | kCounted}};
    for (const auto &[name, choice] : lineExports)
        write(lines / (std::string(name) + "-crossing-at-minus-one"),
              {static_cast<std::uint8_t>(choice), kNoNullArgument, atMinusOne});
    write(fix / "crossing-at-minus-one", {0, kNoNullArgument, recordsOf(minusOne, {45, 45, -1, 1}, minusOne.refSite)});

    writeMultiSeeds(multi);
    writeCheckSeeds(check);
    writeCalibrationSeeds(calibration);
    return 0;
}
