// Fuzz target: TwoStar_MULTI on one to four measurements and a grid, or
// TwoStar_MULTIS with the grid and an elevation mask, or either on an invalid
// count or null pointers. The fix, the alternative and the fits must keep
// the exports' contract, documented refusals must be refused, a refusal must
// have a documented reason, and nothing may be written where the header says
// it is not. A broken rule aborts, so the fuzzer keeps the input.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "support/contract.h"

namespace {

using twostar::fuzz::kMaxMeasurements;
using twostar::fuzz::MultiInput;
using Measurements = std::array<Measurement, kMaxMeasurements>;
using Fits = std::array<MeasurementFit, kMaxMeasurements>;

// The small grid the fuzzer mostly asks for: each of the count single fixes
// then traces at most some 40 000 cells a line, so that a call stays fast.
constexpr double kMinHalfExtent = 0.5, kMaxHalfExtent = 20;  // degrees
constexpr double kMinStep = 0.2, kMaxStep = 2;                // degrees
constexpr double kMaxCentreLat = 89.5;                        // degrees
// A grid as given is traced only up to this many cells a line.
constexpr double kCellBudget = 2e5;

constexpr std::array<int, 4> kInvalidCounts = {0, -1, -4, INT_MIN};

[[noreturn]] void broken(const char *rule) {
    std::fprintf(stderr, "multi contract broken: %s\n", rule);
    std::abort();
}

// x within [low, high]; low when x is not a number.
double within(double x, double low, double high) { return !(x >= low) ? low : std::min(x, high); }

// The given grid's centre, a few to tens of degrees each way, with coarse steps.
// A centre that is not finite or too large stays so: the export must refuse it.
FixGrid smallGridAround(const FixGrid &given) {
    const SearchArea &a = given.area;
    const double lat = std::clamp((a.latMin + a.latMax) / 2, -kMaxCentreLat, kMaxCentreLat);
    const double lon = (a.lonMin + a.lonMax) / 2;
    const double halfLat = within((a.latMax - a.latMin) / 2, kMinHalfExtent, kMaxHalfExtent);
    const double halfLon = within((a.lonMax - a.lonMin) / 2, kMinHalfExtent, kMaxHalfExtent);
    return {{std::max(lat - halfLat, -90.0), std::min(lat + halfLat, 90.0), lon - halfLon, lon + halfLon},
            within(given.tdoaStep, kMinStep, kMaxStep),
            within(given.fdoaStep, kMinStep, kMaxStep)};
}

// False for a grid the export would trace at length; a grid it refuses at
// once (not finite, a step not positive, ...) counts as cheap.
bool cheapToTrace(const FixGrid &g) {
    const double latSpan = g.area.latMax - g.area.latMin, lonSpan = g.area.lonMax - g.area.lonMin;
    for (double step : {g.tdoaStep, g.fdoaStep})
        if ((latSpan / step + 1) * (lonSpan / step + 1) > kCellBudget) return false;
    return true;
}

FixGrid gridOf(const MultiInput &input) {
    const bool asGiven = (input.choice & twostar::fuzz::kMultiGridAsGiven) == twostar::fuzz::kMultiGridAsGiven;
    return asGiven && cheapToTrace(input.grid) ? input.grid : smallGridAround(input.grid);
}

int countOf(const MultiInput &input) {
    const int index = input.choice & twostar::fuzz::kMultiCountBits;
    return input.choice & twostar::fuzz::kMultiInvalidCount ? kInvalidCounts[index] : index + 1;
}

// A relative measurement is the first one with its fields added: a drift of
// the satellites, another measured difference, ... by whatever amount.
Measurements measurementsOf(const MultiInput &input) {
    constexpr std::size_t kFields = sizeof(Measurement) / sizeof(double);
    double first[kFields];
    std::memcpy(first, &input.measurements[0], sizeof first);
    Measurements ms = input.measurements;
    for (std::size_t i = 1; i < kMaxMeasurements; ++i) {
        if (!(input.modes[i] & twostar::fuzz::kMultiRelative)) continue;
        double fields[kFields];
        std::memcpy(fields, &ms[i], sizeof fields);
        for (std::size_t k = 0; k < kFields; ++k) fields[k] += first[k];
        std::memcpy(&ms[i], fields, sizeof fields);
    }
    return ms;
}

// A grid outside the ranges FixGrid documents; NULL is the standard grid.
bool outOfRange(const FixGrid *grid) {
    if (!grid) return false;
    const SearchArea &a = grid->area;
    const bool latitudes = -90 <= a.latMin && a.latMin <= a.latMax && a.latMax <= 90;
    const bool longitudes = a.lonMin < a.lonMax && a.lonMax <= a.lonMin + 360;
    const bool steps = std::isfinite(grid->tdoaStep) && grid->tdoaStep > 0 && std::isfinite(grid->fdoaStep) &&
                       grid->fdoaStep > 0;
    return !(latitudes && longitudes && steps);
}

// A reason the header gives for INVALID_INPUT that the inputs themselves
// show; mask null for TwoStar_MULTI or null settings.
bool documentedRefusal(const Measurement *measurements, int count, const FixGrid *grid, const double *mask) {
    if (!measurements || count < 1 || outOfRange(grid)) return true;
    if (mask && !(-90 <= *mask && *mask <= 90)) return true;
    return std::any_of(measurements, measurements + count,
                       [](const Measurement &m) { return twostar::testing::invalidMultiSigmas(m.sigmas); });
}

// Whether TwoStar_FIX refuses the grid, asked with sigmas it accepts.
bool gridRefused(const Measurement &measurement, const FixGrid *grid) {
    Measurement probe = measurement;
    probe.sigmas = {1e-7, 1e-3, 0, 0};
    FixReport report;
    TwoStar_FIX(&probe, grid, &report);
    return report.primary.status == TWOSTAR_FIX_INVALID_INPUT;
}

template <class T>
T poisoned() {
    // Every double NaN and every int -1, so that a field left unwritten shows.
    T value;
    std::memset(&value, 0xFF, sizeof value);
    return value;
}

bool sameBytes(const void *a, const void *b, std::size_t size) { return std::memcmp(a, b, size) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace twostar;
    using fuzz::unlessNull;
    const MultiInput input = fuzz::decodeMulti(data, size);
    const Measurements ms = measurementsOf(input);
    const FixGrid grid = gridOf(input);
    const int count = countOf(input);

    const MultiFix untouchedFix = poisoned<MultiFix>();
    const Fits untouchedFits = poisoned<Fits>();
    MultiFix result = untouchedFix;
    Fits fitsOut = untouchedFits;
    const bool withSettings = input.choice & fuzz::kMultiSettings;
    const FixSettings settings = {grid, input.elevationMask};
    MultiFix alternativeOut = untouchedFix;
    const Measurement *measurements = unlessNull(input, fuzz::kMultiMeasurements, ms.data());
    const FixSettings *settingsIn = unlessNull(input, fuzz::kMultiGrid, &settings);
    const FixGrid *gridIn = withSettings ? (settingsIn ? &settingsIn->grid : nullptr)
                                         : unlessNull(input, fuzz::kMultiGrid, &grid);
    MultiFix *fix = unlessNull(input, fuzz::kMultiFix, &result);
    MultiFix *alternative = withSettings ? unlessNull(input, fuzz::kMultiAlternative, &alternativeOut) : nullptr;
    MeasurementFit *fits = unlessNull(input, fuzz::kMultiFits, fitsOut.data());
    if (withSettings)
        TwoStar_MULTIS(measurements, count, settingsIn, fix, alternative, fits);
    else
        TwoStar_MULTI(measurements, count, gridIn, fix, fits);

    const int written = fix && fits && count >= 1 ? count : 0;
    if (!sameBytes(fitsOut.data() + written, untouchedFits.data() + written,
                   (kMaxMeasurements - written) * sizeof(MeasurementFit)))
        broken("a fit written that the header leaves alone");
    if (!fix && !sameBytes(&alternativeOut, &untouchedFix, sizeof alternativeOut))
        broken("an alternative written without a fix");
    if (!fix) return 0;

    if (const char *rule = testing::multiFixViolation(result, count, written ? fits : nullptr)) broken(rule);
    if (alternative)
        if (const char *rule = testing::multiAlternativeViolation(result, alternativeOut, count)) broken(rule);
    const bool refused = result.status == TWOSTAR_MULTI_INVALID_INPUT;
    const double *mask = withSettings && settingsIn ? &settingsIn->elevationMask : nullptr;
    const bool documented = documentedRefusal(measurements, count, gridIn, mask);
    if (documented && !refused) broken("invalid input not refused");
    // The reasons the inputs do not show at once: a grid too fine to trace.
    if (refused && !documented && !gridRefused(ms[0], gridIn)) broken("a refusal without a reason");
    return 0;
}
