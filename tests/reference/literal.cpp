/*
 * Traces where the time-difference and frequency-difference residuals vanish on the ellipsoid
 * surface, and computes a fix from where the two lines meet. Each trace builds a residual over
 * ECEF points, wraps it to take longitude and latitude, and hands it to the grid sweep. The fix
 * marks the rows of both lines, takes their closest pair of points as the first start, searches
 * again around a box at that point for a second, and refines the starts it accepts. No state
 * outlives a call.
 */
#include "reference/literal.h"

#include <cmath>

#include "reference/literal_models.h"

namespace twostar::literal {

namespace {

constexpr double kNoSolution = 999;

// Keeps the first of equally distant pairs, since only a strictly smaller distance replaces the
// best. A pair 3 degrees apart in longitude and 4 in latitude has distance 5. The point stored is
// the time-difference line's.
void consider(Nearest &best, double lonT, double latT, double lonF, double latF) {
    const double d = std::sqrt((lonT - lonF) * (lonT - lonF) + (latT - latF) * (latT - latF));
    if (best.distance > d) best = {d, lonT, latT};
}

// The residual of a grid point (lon, lat) on the ellipsoid surface.
template <class Residual>
auto onTheSurface(const Residual &residual) {
    // The residual is captured by value, so the returned function does not depend on the caller's
    // object.
    return [residual](double lon, double lat) { return residual(geoToEcef({lon, lat, 0})); };
}

}  // namespace

std::vector<CountedRow> traceTdoa(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
                               const GeoPoint &station2, const GeoPoint &refSite,
                               const SearchArea &area, double dtoTarget, double dtoRef, CellEnds ends,
                               double step) {
    const TimeResidual residual = timeResidual(sitesOf(sat1, sat2, station1, station2, refSite), dtoTarget, dtoRef);
    return traceLine(area, step, onTheSurface(residual), ends);
}

std::vector<CountedRow> traceFdoa(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
                               const GeoPoint &station2, const GeoPoint &refSite,
                               const SearchArea &area, double dfoTarget, double dfoRef,
                               double fUpTarget, double fDownTarget, double fUpRef, double fDownRef,
                               CellEnds ends, double step) {
    const FrequencyResidual residual = frequencyResidual(sitesOf(sat1, sat2, station1, station2, refSite),
                                                         dfoTarget, dfoRef, fUpTarget, fDownTarget, fUpRef, fDownRef);
    return traceLine(area, step, onTheSurface(residual), ends);
}

Nearest coarseIntersect(const std::vector<LineRow> &t, const std::vector<LineRow> &f) {
    Nearest coarse;
    for (const LineRow &ti : t)
        for (const LineRow &fj : f) {
            consider(coarse, ti.lonA, ti.lat, fj.lonA, fj.lat);
            if (ti.lonB != kAbsent) {
                consider(coarse, ti.lonB, ti.lat, fj.lonA, fj.lat);
                if (fj.lonB != kAbsent) consider(coarse, ti.lonB, ti.lat, fj.lonB, fj.lat);
            }
            if (fj.lonB != kAbsent) consider(coarse, ti.lonA, ti.lat, fj.lonB, fj.lat);
        }
    return coarse;
}

Nearest secondaryIntersect(const std::vector<LineRow> &t, const std::vector<LineRow> &f, double lon0,
                           double lat0) {
    // The bounds are strict: around longitude 100, a point at 98.5 counts as outside.
    const auto inBox = [&](double lon, double lat) {
        return lon0 - 1.5 < lon && lon < lon0 + 1.5 && lat0 - 1.5 < lat && lat < lat0 + 1.5;
    };
    // If no pair qualifies, the distance keeps its starting value of 2000, which the fix later
    // rejects.
    Nearest second;
    for (const LineRow &ti : t)
        for (const LineRow &fj : f) {
            if (!inBox(ti.lonA, ti.lat) && !inBox(fj.lonA, fj.lat))
                consider(second, ti.lonA, ti.lat, fj.lonA, fj.lat);
            if (ti.lonB != kAbsent && !inBox(ti.lonB, ti.lat)) {
                consider(second, ti.lonB, ti.lat, fj.lonA, fj.lat);
                if (fj.lonB != kAbsent && !inBox(fj.lonB, fj.lat))
                    consider(second, ti.lonB, ti.lat, fj.lonB, fj.lat);
            }
            if (fj.lonB != kAbsent && !inBox(fj.lonB, fj.lat))
                consider(second, ti.lonA, ti.lat, fj.lonB, fj.lat);
        }
    return second;
}

FixResult fix(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
              const GeoPoint &station2, const GeoPoint &refSite, double dtoTarget, double dfoTarget,
              double dtoRef, double dfoRef, double fUpTarget, double fDownTarget, double fUpRef,
              double fDownRef, CellEnds ends) {
    const GeoPoint none = {kNoSolution, kNoSolution, kNoSolution};
    const SearchArea area = {-60, 60, 0, 150};
    // Marking turns an empty slot into kAbsent, the value both pair searches test before they use
    // a second crossing.
    const std::vector<LineRow> t =
        marked(traceTdoa(sat1, sat2, station1, station2, refSite, area, dtoTarget, dtoRef, ends));
    const std::vector<LineRow> f = marked(traceFdoa(sat1, sat2, station1, station2, refSite, area, dfoTarget,
                                                    dfoRef, fUpTarget, fDownTarget, fUpRef, fDownRef, ends));
    // With no rows on one line the searches would return their default point (0, 0), which would
    // then be refined like a crossing.
    if (t.empty() || f.empty()) return {none, none};

    const Nearest coarse = coarseIntersect(t, f);
    const Nearest second = secondaryIntersect(t, f, coarse.lon, coarse.lat);

    const Sites sites = sitesOf(sat1, sat2, station1, station2, refSite);
    const TimeResidual tdoa = timeResidual(sites, dtoTarget, dtoRef);
    const FrequencyResidual fdoa =
        frequencyResidual(sites, dfoTarget, dfoRef, fUpTarget, fDownTarget, fUpRef, fDownRef);
    // A refinement that broke down, or a result that is not finite, is no solution.
    const auto solution = [&](const Nearest &start) {
        const std::optional<GeoPoint> p = refineFix(tdoa, fdoa, {start.lon, start.lat, 0});
        if (!p || !std::isfinite(p->lon) || !std::isfinite(p->lat) || !std::isfinite(p->height))
            return none;
        return *p;
    };
    // The first start is refined whatever its distance, the second only when its pair lies within
    // 1.2 degrees: offsets of 0.9 and 0.7 give 1.14 and pass, 0.9 and 0.9 give 1.27 and do not.
    return {solution(coarse), second.distance <= 1.2 ? solution(second) : none};
}

}  // namespace twostar::literal
