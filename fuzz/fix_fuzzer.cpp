// Fuzz target: the fix on arbitrary records. TwoStar_DTFO_DW's solutions must
// be the 999 sentinel or a finite point on the globe, and the area the fixed
// one afterwards; TwoStar_FIX over the standard grid must give DTFO_DW's very
// points (or crossings DTFO_DW missed), and TwoStar_FIX and TwoStar_FIXS over
// a grid of the records' area their report contract. A broken rule aborts, so the fuzzer keeps the input.
//
// Where a skip bound of a line is off, every cell of the line is evaluated:
// 1.8 million residuals a line on the standard grid, a tenth of a second per
// call instrumented. The standard-grid calls are made where both bounds hold,
// and the records' grid is cut to a few thousand cells, so that an input
// costs milliseconds whatever it holds.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "fix/locate.h"
#include "fuzz_input.h"
#include "lines/skip_bound.h"
#include "models/models.h"
#include "support/contract.h"
#include "support/same_bits.h"

namespace {

using namespace twostar;

[[noreturn]] void broken(const char *rule) {
    std::fprintf(stderr, "fix contract broken: %s\n", rule);
    std::abort();
}

using testing::sameBits;

bool cheapStandardGrid(const Measurement &m) {
    const Residuals rho = residualsOf(m);
    return skipBound(rho.tdoa).enabled && skipBound(rho.fdoa).enabled;
}

void checkDtfoDw(const fuzz::Input &input, fuzz::Records r, const FixReport *standard) {
    // Poisoned, so that a solution left unwritten shows.
    constexpr double kUnwritten = std::numeric_limits<double>::quiet_NaN();
    FixResult result = {{kUnwritten, kUnwritten, kUnwritten}, {kUnwritten, kUnwritten, kUnwritten}};
    SearchArea *area = fuzz::unlessNull(input, 5, &r.area);
    FixResult *fix = fuzz::unlessNull(input, 6, &result);
    TwoStar_DTFO_DW(fuzz::unlessNull(input, 0, &r.sat1), fuzz::unlessNull(input, 1, &r.sat2),
                    fuzz::unlessNull(input, 2, &r.station1), fuzz::unlessNull(input, 3, &r.station2),
                    fuzz::unlessNull(input, 4, &r.refSite), area, r.dtoTarget, r.dfoTarget, r.dtoRef,
                    r.dfoRef, r.fUpTarget, r.fDownTarget, r.fUpRef, r.fDownRef, fix);
    if (!fix) return;
    for (const GeoPoint *solution : {&result.primary, &result.secondary})
        if (const char *rule = testing::solutionViolation(*solution)) broken(rule);
    if (input.nullArgument < 7) {
        if (!testing::isNoSolution(result.primary) || !testing::isNoSolution(result.secondary))
            broken("a solution from a null argument");
        return;
    }
    const SearchArea fixed = {-60, 60, 0, 150};
    if (r.area.latMin != fixed.latMin || r.area.latMax != fixed.latMax || r.area.lonMin != fixed.lonMin ||
        r.area.lonMax != fixed.lonMax)
        broken("the area is not the fixed one");
    if (standard)
        if (const char *rule = testing::standardGridViolation(*standard, result)) broken(rule);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const fuzz::Input input = fuzz::decode(data, size);
    const fuzz::Records &r = input.records;
    const Measurement measurement = fuzz::measurementOf(r);
    // Null argument 7 stands for the measurement of TwoStar_FIX and TwoStar_FIXS.
    const Measurement *given = fuzz::unlessNull(input, 7, &measurement);
    if (input.nullArgument < 7) {
        checkDtfoDw(input, r, nullptr);
    } else if (cheapStandardGrid(measurement)) {
        FixReport standard;
        TwoStar_FIX(given, nullptr, &standard);
        if (const char *rule = testing::fixReportViolation(standard)) broken(rule);
        if (!given && standard.primary.status != TWOSTAR_FIX_INVALID_INPUT) broken("a report from a null measurement");
        checkDtfoDw(input, r, given ? &standard : nullptr);
    }
    // Any area the records give, in a few thousand cells, with a mask from the point's latitude.
    const FixGrid own = {fuzz::boundedArea(r.area, kFdoaStep), kFdoaStep, kFdoaStep};
    const FixSettings settings = {own, r.point.lat};
    FixReport report;
    TwoStar_FIX(given, &own, &report);
    if (const char *rule = testing::fixReportViolation(report)) broken(rule);
    TwoStar_FIXS(given, &settings, &report);
    if (const char *rule = testing::fixReportViolation(report)) broken(rule);
    return 0;
}
