// Fuzz target: TwoStar_DTFO_DW on arbitrary records. Both solutions must be
// the 999 sentinel or a finite point on the globe, and the area must be the
// fixed one afterwards. TwoStar_FIX on the same records must keep its report
// contract, over the standard grid with DTFO_DW's very points (or crossings
// DTFO_DW missed), and over the records' area too. A broken rule aborts, so
// the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "fuzz_input.h"
#include "support/contract.h"

namespace {

[[noreturn]] void broken(const char *rule) {
    std::fprintf(stderr, "fix contract broken: %s\n", rule);
    std::abort();
}

// Null argument 7 stands for the measurement of TwoStar_FIX; fixed holds
// TwoStar_DTFO_DW's solutions for the same records, or is null.
void checkAnyAreaFix(const twostar::fuzz::Input &input, const FixResult *fixed) {
    using namespace twostar;
    const fuzz::Records &r = input.records;
    const Measurement measurement = {r.sat1,      r.sat2,      r.station1, r.station2,  r.refSite,
                                     r.dtoTarget, r.dfoTarget, r.dtoRef,   r.dfoRef,    r.fUpTarget,
                                     r.fDownTarget, r.fUpRef,  r.fDownRef, r.sigmas};
    const Measurement *given = fuzz::unlessNull(input, 7, &measurement);
    FixReport standard;
    TwoStar_FIX(given, nullptr, &standard);
    if (const char *rule = testing::fixReportViolation(standard)) broken(rule);
    if (!given && standard.primary.status != TWOSTAR_FIX_INVALID_INPUT) broken("a report from a null measurement");
    if (given && fixed && standard.primary.status != TWOSTAR_FIX_INVALID_INPUT)
        if (const char *rule = testing::standardGridViolation(standard, *fixed)) broken(rule);
    // Coarse steps keep any area within a few hundred thousand cells.
    const FixGrid own = {r.area, 0.3, 0.3};
    FixReport report;
    TwoStar_FIX(given, &own, &report);
    if (const char *rule = testing::fixReportViolation(report)) broken(rule);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace twostar;
    const fuzz::Input input = fuzz::decode(data, size);
    fuzz::Records r = input.records;

    // Poisoned, so that a solution left unwritten shows.
    constexpr double kUnwritten = std::numeric_limits<double>::quiet_NaN();
    FixResult result = {{kUnwritten, kUnwritten, kUnwritten}, {kUnwritten, kUnwritten, kUnwritten}};
    SearchArea *area = fuzz::unlessNull(input, 5, &r.area);
    FixResult *fix = fuzz::unlessNull(input, 6, &result);
    TwoStar_DTFO_DW(fuzz::unlessNull(input, 0, &r.sat1), fuzz::unlessNull(input, 1, &r.sat2),
                    fuzz::unlessNull(input, 2, &r.station1), fuzz::unlessNull(input, 3, &r.station2),
                    fuzz::unlessNull(input, 4, &r.refSite), area, r.dtoTarget, r.dfoTarget, r.dtoRef,
                    r.dfoRef, r.fUpTarget, r.fDownTarget, r.fUpRef, r.fDownRef, fix);
    // With no null argument among the first seven, result holds the fix of the records.
    checkAnyAreaFix(input, input.nullArgument < 7 ? nullptr : &result);
    if (!fix) return 0;

    for (const GeoPoint *solution : {&result.primary, &result.secondary})
        if (const char *rule = testing::solutionViolation(*solution)) broken(rule);
    if (input.nullArgument < 7) {
        if (!testing::isNoSolution(result.primary) || !testing::isNoSolution(result.secondary))
            broken("a solution from a null argument");
        return 0;
    }
    const SearchArea fixed = {-60, 60, 0, 150};
    if (r.area.latMin != fixed.latMin || r.area.latMax != fixed.latMax || r.area.lonMin != fixed.lonMin ||
        r.area.lonMax != fixed.lonMax)
        broken("the area is not the fixed one");
    return 0;
}
