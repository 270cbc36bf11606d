// Fuzz target: TwoStar_DTFO_DW on arbitrary records. Both solutions must be
// the 999 sentinel or a finite point on the globe, and the area must be the
// fixed one afterwards; a broken rule aborts, so the fuzzer keeps the input.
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
