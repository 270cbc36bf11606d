// One fix over a grid: both lines, their nearest points, and the refinement
// of the primary and secondary solution, each with its status.
#include "fix/locate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fix/coarse.h"
#include "fix/crossings.h"
#include "fix/refine.h"
#include "fix/tolerance.h"
#include "lines/lines.h"
#include "models/models.h"
#include "models/sigmas.h"
#include "models/vector3.h"
#include "models/visibility.h"
#include "numerics/numerics.h"

namespace twostar {

namespace {

// A line of more cells than this is refused as too fine to trace in reasonable time.
constexpr double kMaxCellsPerLine = 1e8;
constexpr GeoPoint kNoPoint = {kNoSolution, kNoSolution, kNoSolution};

// The rows times the cells of each row that the sweep visits, at most.
double cellsPerLine(const SearchArea &area, double step) {
    const double rows = std::floor((area.latMax - area.latMin) / step) + 1;
    const double cells = std::floor((area.lonMax - area.lonMin) / step) + 1;
    return rows * cells;
}

bool tracableStep(const SearchArea &area, double step) {
    if (!(std::isfinite(step) && step > 0)) return false;
    // A step that the area's largest coordinate, added to it, does not move
    // would stall the running latitude or longitude.
    const double largest = std::max({std::fabs(area.latMin), std::fabs(area.latMax), std::fabs(area.lonMin),
                                     std::fabs(area.lonMax)});
    return largest + step > largest && cellsPerLine(area, step) <= kMaxCellsPerLine;
}

bool finitePoint(const GeoPoint &p) {
    return std::isfinite(p.lon) && std::isfinite(p.lat) && std::isfinite(p.height);
}

// A line that cannot be allocated is empty, as the line exports hand it out.
template <class Residual>
std::vector<TracedRow> traceOrEmpty(const SearchArea &area, double step, const Residual &residual) {
    try {
        return traceLine(area, step, residual);
    } catch (...) {
        return {};
    }
}

RowSpan spanOf(const std::vector<TracedRow> &rows) { return {rows.data(), static_cast<int>(rows.size())}; }

// A residual that is not a number is reported as infinitely large.
double infiniteIfNotANumber(double residual) { return std::isnan(residual) ? kInfinity : residual; }

// Whether both satellites stand at least mask degrees above the point's horizon.
bool visible(const Geometry &g, const GeoPoint &point, const EcefVector &at, double mask) {
    return aboveMask(elevation(point, at, g.p1), mask) && aboveMask(elevation(point, at, g.p2), mask);
}

bool hasVisiblePoint(const FixSolution &s) { return hasPoint(s) && s.status != TWOSTAR_FIX_NOT_VISIBLE; }

// The refinement from a nearest pair. Its residuals are those at the ECEF
// point the passes ended at, before the conversion to geodetic rounds it;
// ecefToGeo puts the longitude in (-180, 180] whatever longitudes the grid has.
FixSolution refinedFrom(const Nearest &start, const TdoaResidual &tdoa, const FdoaResidual &fdoa,
                        const ErrorSigmas &sigmas, double mask) {
    const Refinement refined = refine(tdoa, fdoa, {start.lon, start.lat, 0});
    if (refined.singular) return {kNoPoint, kInfinity, kInfinity, refined.passes, TWOSTAR_FIX_SINGULAR};
    const GeoPoint point = ecefToGeo(refined.position);
    if (!finitePoint(point)) return {kNoPoint, kInfinity, kInfinity, refined.passes, TWOSTAR_FIX_SINGULAR};
    const double tdoaResidual = tdoa(refined.position), fdoaResidual = fdoa(refined.position);
    const ResidualTolerance tolerance = residualTolerance(sigmas, tdoa, fdoa, refined.position);
    const bool settled = std::fabs(tdoaResidual) <= tolerance.tdoa && std::fabs(fdoaResidual) <= tolerance.fdoa;
    const int status = !visible(tdoa.geometry, point, refined.position, mask) ? TWOSTAR_FIX_NOT_VISIBLE
                       : settled                                              ? TWOSTAR_FIX_FOUND
                                                                              : TWOSTAR_FIX_NOT_CONVERGED;
    return {point, infiniteIfNotANumber(tdoaResidual), infiniteIfNotANumber(fdoaResidual), refined.passes, status};
}

// Every intersection of the lines' branches, refined as a nearest pair would be.
std::vector<FixSolution> branchCrossings(const FixGrid &grid, const TdoaResidual &tdoa,
                                         const std::vector<TracedRow> &tdoaRows, const FdoaResidual &fdoa,
                                         const std::vector<TracedRow> &fdoaRows, const ErrorSigmas &sigmas,
                                         double mask) {
    try {
        std::vector<FixSolution> found;
        // Intersections closer than half a row of the finer line lead to one crossing.
        for (const PlanePoint &p : branchIntersections(grid, tdoa, tdoaRows, fdoa, fdoaRows,
                                                       std::min(grid.tdoaStep, grid.fdoaStep) / 2))
            found.push_back(refinedFrom({0, p.lon, p.lat}, tdoa, fdoa, sigmas, mask));
        return found;
    } catch (...) {
        return {};
    }
}

}  // namespace

FixLines traceInTurn(const FixGrid &grid, const TdoaResidual &tdoa, const FdoaResidual &fdoa) {
    return {traceOrEmpty(grid.area, grid.tdoaStep, tdoa), traceOrEmpty(grid.area, grid.fdoaStep, fdoa)};
}

FixReport withoutSolutions(int status) {
    const FixSolution none = {kNoPoint, kInfinity, kInfinity, 0, status};
    return {none, none};
}

bool tracableGrid(const FixGrid &grid) {
    const SearchArea &a = grid.area;
    // Written so that a bound that is not a number fails.
    const bool inRange = onTheEarth(a) && a.latMin <= a.latMax && a.lonMin < a.lonMax;
    return inRange && tracableStep(a, grid.tdoaStep) && tracableStep(a, grid.fdoaStep);
}

FixReport visibleFirst(const FixReport &r) {
    if (r.primary.status == TWOSTAR_FIX_NOT_VISIBLE && hasVisiblePoint(r.secondary)) return {r.secondary, r.primary};
    return r;
}

bool usableSettings(const FixSettings &settings) {
    // Written so that a mask that is not a number fails.
    return tracableGrid(settings.grid) && -90 <= settings.elevationMask && settings.elevationMask <= 90;
}

FixReport distinctSecondary(const FixReport &r) {
    if (!hasPoint(r.primary) || !hasPoint(r.secondary) ||
        !(lengthForward(minus(geoToEcef(r.secondary.point), geoToEcef(r.primary.point))) <= kSamePoint))
        return r;
    return {r.primary, {kNoPoint, kInfinity, kInfinity, r.secondary.passes, TWOSTAR_FIX_SAME_AS_PRIMARY}};
}

FixReport locate(const Measurement &m, const FixSettings &settings, FixSearch search) {
    TracingInTurn inTurn;
    return locate(m, settings, search, inTurn);
}

FixReport locate(const Measurement &m, const FixSettings &settings, FixSearch search, LineTracing &tracing) {
    if (!usableSettings(settings) || !validDeviation(m.sigmas.timeDifference) ||
        !validDeviation(m.sigmas.frequencyDifference))
        return withoutSolutions(TWOSTAR_FIX_INVALID_INPUT);
    const FixGrid &grid = settings.grid;
    const double mask = settings.elevationMask;
    const auto [tdoa, fdoa] = residualsOf(m);
    FixLines lines = tracing(grid, tdoa, fdoa);
    if (search == FixSearch::fixedAreaFix) {
        readAsExported(lines.tdoa);
        readAsExported(lines.fdoa);
    }
    const std::vector<TracedRow> &tdoaRows = lines.tdoa, &fdoaRows = lines.fdoa;
    if (tdoaRows.empty() || fdoaRows.empty()) return withoutSolutions(TWOSTAR_FIX_NO_LINE);

    const Nearest coarse = coarseIntersect(spanOf(tdoaRows), spanOf(fdoaRows));
    const FixSolution primary = refinedFrom(coarse, tdoa, fdoa, m.sigmas, mask);
    // Only a pair within the acceptance distance is refined; none farther is looked for.
    const Nearest second = secondaryIntersect(spanOf(tdoaRows), spanOf(fdoaRows), {coarse.lon, coarse.lat},
                                              kSecondaryAcceptance);
    const FixSolution secondary = second.distance <= kSecondaryAcceptance
                                      ? refinedFrom(second, tdoa, fdoa, m.sigmas, mask)
                                      : withoutSolutions(TWOSTAR_FIX_NO_SECOND_CROSSING).secondary;
    const FixReport byRows = {primary, secondary};
    if (search == FixSearch::fixedAreaFix || holdsTwoCrossings(byRows)) return byRows;
    return withMissedCrossings(byRows, branchCrossings(grid, tdoa, tdoaRows, fdoa, fdoaRows, m.sigmas, mask),
                               grid.area);
}

FixReport settingsFix(const Measurement *measurement, const FixSettings *settings, LineTracing &tracing) {
    if (!measurement) return withoutSolutions(TWOSTAR_FIX_INVALID_INPUT);
    const FixReport found =
        locate(*measurement, settings ? *settings : kStandardSettings, FixSearch::complete, tracing);
    return visibleFirst(distinctSecondary(found));
}

}  // namespace twostar
