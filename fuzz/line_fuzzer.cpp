// Fuzz target: TwoStar_SCX and TwoStar_PCX on arbitrary records and areas.
// Every result must keep the contract of the line exports; a broken rule
// aborts, so the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "lines/lines.h"
#include "reference/literal.h"
#include "support/contract.h"
#include "support/same_bits.h"

namespace {

using twostar::fuzz::Input;

// Sweeps the fuzzer may ask for: about 4000 cells, so that one call stays fast.
constexpr int kMaxRows = 1200;  // enough to outgrow the reserved rows
constexpr int kCellBudget = 4096;

struct Sweep {
    double upper;
    int steps;
};

// Follows lower, lower + step, ... as the library does, and lowers upper so
// that at most maxSteps steps fit. Bounds that are not finite and sweeps that
// stall are left as they are: the library has to end those itself.
Sweep bounded(double lower, double upper, double step, int maxSteps) {
    if (!std::isfinite(lower) || !std::isfinite(upper)) return {upper, 0};
    double value = lower;
    for (int steps = 0; steps < maxSteps; ++steps) {
        const double next = value + step;
        if (!(next <= upper) || next == value) return {upper, steps};
        value = next;
    }
    return {value, maxSteps};
}

SearchArea boundedArea(SearchArea area, double step) {
    const Sweep rows = bounded(area.latMin, area.latMax, step, kMaxRows);
    area.latMax = rows.upper;
    area.lonMax = bounded(area.lonMin, area.lonMax, step, kCellBudget / (rows.steps + 1)).upper;
    return area;
}

[[noreturn]] void broken(const char *rule) {
    std::fprintf(stderr, "line contract broken: %s\n", rule);
    std::abort();
}

// The rows of the reference path (tests/reference/), every grid point evaluated.
std::vector<LineRow> literalRows(const twostar::fuzz::Records &r, bool frequencyLine) {
    using namespace twostar;
    if (frequencyLine)
        return literal::traceFdoa(r.sat1, r.sat2, r.station1, r.station2, r.refSite, r.area, r.dfoTarget, r.dfoRef,
                                  r.fUpTarget, r.fDownTarget, r.fUpRef, r.fDownRef);
    return literal::traceTdoa(r.sat1, r.sat2, r.station1, r.station2, r.refSite, r.area, r.dtoTarget, r.dtoRef);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace twostar;
    const Input input = fuzz::decode(data, size);
    fuzz::Records r = input.records;
    const bool frequencyLine = input.choice & 1;
    const double step = frequencyLine ? kFdoaStep : kTdoaStep;
    r.area = boundedArea(r.area, step);

    // Poisoned, so that an out-parameter left unwritten shows.
    double *rows = reinterpret_cast<double *>(&r);
    int rowCount = -1;
    const SatState *sat1 = fuzz::unlessNull(input, 0, &r.sat1);
    const SatState *sat2 = fuzz::unlessNull(input, 1, &r.sat2);
    const GeoPoint *station1 = fuzz::unlessNull(input, 2, &r.station1);
    const GeoPoint *station2 = fuzz::unlessNull(input, 3, &r.station2);
    const GeoPoint *refSite = fuzz::unlessNull(input, 4, &r.refSite);
    const SearchArea *area = fuzz::unlessNull(input, 5, &r.area);
    double **rowsOut = fuzz::unlessNull(input, 6, &rows);
    int *countOut = fuzz::unlessNull(input, 7, &rowCount);
    if (frequencyLine)
        TwoStar_PCX(sat1, sat2, station1, station2, refSite, area, r.dfoTarget, r.dfoRef, r.fUpTarget,
                    r.fDownTarget, r.fUpRef, r.fDownRef, rowsOut, countOut);
    else
        TwoStar_SCX(sat1, sat2, station1, station2, refSite, area, r.dtoTarget, r.dtoRef, rowsOut,
                    countOut);

    const bool anyNull = input.nullArgument < 8;
    if (!rowsOut) {
        if (rowCount != 0) broken("no row count 0 without a row array");
        return 0;
    }
    if (!countOut) {
        if (rows != nullptr) broken("a row array without a row count");
        return 0;
    }
    if (anyNull && rowCount != 0) broken("rows from a null argument");
    if (const char *rule = testing::lineViolation(r.area, step, rows, rowCount)) broken(rule);
    // The fast scan must give the reference's bits on any input.
    if (!anyNull && !testing::sameRows(literalRows(r, frequencyLine), reinterpret_cast<const LineRow *>(rows), rowCount)) broken("rows differ from the reference path");
    freeBuff(rows);
    return 0;
}
