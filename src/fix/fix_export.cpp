// The position-fix export: both lines over a fixed area, their nearest
// points, and the refinement of the primary and secondary solution.
#include <cmath>

#include "fix/coarse.h"
#include "fix/refine.h"
#include "models/models.h"
#include "twostar.h"

namespace twostar {

namespace {

constexpr SearchArea kFixArea = {-60, 60, 0, 150};  // degrees
constexpr GeoPoint kNoPoint = {kNoSolution, kNoSolution, kNoSolution};

// A refinement that broke down or left the finite numbers is no solution.
GeoPoint solutionOrNone(const std::optional<GeoPoint> &refined) {
    if (!refined || !std::isfinite(refined->lon) || !std::isfinite(refined->lat) ||
        !std::isfinite(refined->height))
        return kNoPoint;
    return *refined;
}

// Owns a row array for the length of one fix.
struct TracedLine {
    double *array = nullptr;
    int count = 0;
    ~TracedLine() { freeBuff(array); }
    RowSpan span() const { return {reinterpret_cast<const LineRow *>(array), count}; }
};

}  // namespace
}  // namespace twostar

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_DTFO_DW(
    const SatState *sat1, const SatState *sat2, const GeoPoint *station1, const GeoPoint *station2,
    const GeoPoint *refSite, SearchArea *area, double dtoTarget, double dfoTarget, double dtoRef,
    double dfoRef, double fUpTarget, double fDownTarget, double fUpRef, double fDownRef,
    FixResult *fix) {
    using namespace twostar;
    if (!fix) return;
    *fix = {{0, 0, 0}, {0, 0, 0}};
    if (!sat1 || !sat2 || !station1 || !station2 || !refSite || !area) {
        *fix = {kNoPoint, kNoPoint};
        return;
    }
    *area = kFixArea;
    TracedLine tdoaLine, fdoaLine;
    TwoStar_SCX(sat1, sat2, station1, station2, refSite, area, dtoTarget, dtoRef, &tdoaLine.array,
                &tdoaLine.count);
    TwoStar_PCX(sat1, sat2, station1, station2, refSite, area, dfoTarget, dfoRef, fUpTarget,
                fDownTarget, fUpRef, fDownRef, &fdoaLine.array, &fdoaLine.count);
    if (tdoaLine.count == 0 || fdoaLine.count == 0) {
        *fix = {kNoPoint, kNoPoint};
        return;
    }
    const Geometry geometry = makeGeometry(*sat1, *sat2, *station1, *station2, *refSite);
    const TdoaResidual tdoa(geometry, dtoTarget, dtoRef);
    const FdoaResidual fdoa(geometry, dfoTarget, dfoRef, fUpTarget, fDownTarget, fUpRef, fDownRef);

    const Nearest coarse = coarseIntersect(tdoaLine.span(), fdoaLine.span());
    fix->primary = solutionOrNone(refineFix(tdoa, fdoa, {coarse.lon, coarse.lat, 0}));

    // Only a pair within the acceptance distance is refined; none farther is looked for.
    const Nearest second =
        secondaryIntersect(tdoaLine.span(), fdoaLine.span(), {coarse.lon, coarse.lat}, kSecondaryAcceptance);
    fix->secondary = second.distance <= kSecondaryAcceptance
                         ? solutionOrNone(refineFix(tdoa, fdoa, {second.lon, second.lat, 0}))
                         : kNoPoint;
}
