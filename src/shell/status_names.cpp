// The names of the statuses every export reports, one table per family;
// those of the check's codes stand in its own table of codes.
#include <cstddef>
#include <iterator>

#include "check/codes.h"
#include "twostar.h"

namespace {

// Indexed by the status value: each family numbers its statuses from 0 on.
constexpr const char *kQualityNames[] = {"ok", "invalidInput", "notFinite", "flatResidual", "parallelLines"};
constexpr const char *kFixNames[] = {"found",        "noLine",       "noSecondCrossing", "singular",
                                     "notConverged", "invalidInput", "notVisible",       "sameAsPrimary"};
constexpr const char *kMultiNames[] = {"ok", "invalidInput", "noCandidate", "singular", "notConverged", "ambiguous"};
// Four names to a row, so the fourth row starts at status 12, "decayed"; a name put in anywhere
// but the end shifts the meaning of those after it.
constexpr const char *kOrbitNames[] = {"ok",           "invalidInput",    "lineLength",     "checksum",
                                       "field",        "before1957",      "farFromEpoch",   "eccentricity",
                                       "meanMotion",   "perturbedEccentricity", "semiLatusRectum", "suborbital",
                                       "decayed",      "ephemerisSyntax", "missingKeyword", "unsorted",
                                       "unsupported",  "tooFewStates",    "outsideSpan"};
constexpr const char *kCalibrationNames[] = {"ok",      "invalidInput", "singularPrior",
                                             "oneSite", "notFinite",    "notConverged"};

// Ties each table's length to its family's last status: a longer or shorter table stops the build.
// Only the length is compared, so the order of the names has to be kept by hand.
static_assert(TWOSTAR_QUALITY_PARALLEL_LINES + 1 == std::size(kQualityNames));
static_assert(TWOSTAR_FIX_SAME_AS_PRIMARY + 1 == std::size(kFixNames));
static_assert(TWOSTAR_MULTI_AMBIGUOUS + 1 == std::size(kMultiNames));
static_assert(TWOSTAR_ORBIT_OUTSIDE_SPAN + 1 == std::size(kOrbitNames));
static_assert(TWOSTAR_CALIBRATION_NOT_CONVERGED + 1 == std::size(kCalibrationNames));

// A view of one table; the count travels with the pointer because the tables differ in length.
struct Family {
    const char *const *names;
    std::size_t count;
};

Family familyOf(int family) {
    switch (family) {
        case TWOSTAR_STATUS_QUALITY: return {kQualityNames, std::size(kQualityNames)};
        case TWOSTAR_STATUS_FIX: return {kFixNames, std::size(kFixNames)};
        case TWOSTAR_STATUS_MULTI: return {kMultiNames, std::size(kMultiNames)};
        case TWOSTAR_STATUS_ORBIT: return {kOrbitNames, std::size(kOrbitNames)};
        case TWOSTAR_STATUS_CALIBRATION: return {kCalibrationNames, std::size(kCalibrationNames)};
        // A count of 0 fails the bound test in TwoStar_NAME for any status, so the null table is
        // never read.
        default: return {nullptr, 0};
    }
}

}  // namespace

// Names from the tables, and "unknown", are string literals: they last as long as the library is
// loaded and are not the caller's to free.
extern "C" TWOSTAR_API const char *TWOSTAR_CALL TwoStar_NAME(int family, int status) {
    if (family == TWOSTAR_STATUS_CHECK) {
        // Check codes are looked up by value, not used as an index; a null entry means the code
        // isn't listed.
        const twostar::CodeEntry *entry = twostar::entryOf(status);
        return entry ? entry->name : "unknown";
    }
    const Family f = familyOf(family);
    // For the multi family, status 5 gives "ambiguous", while 6 and -1 give "unknown".
    return status >= 0 && static_cast<std::size_t>(status) < f.count ? f.names[status] : "unknown";
}
