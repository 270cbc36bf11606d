#include "reference/literal.h"

#include <cmath>

#include "fix/coarse.h"
#include "fix/refine.h"
#include "geodesy/constants.h"
#include "geodesy/geodesy.h"
#include "models/models.h"

namespace twostar::literal {

namespace {

void consider(Nearest &best, double lonT, double latT, double lonF, double latF) {
    const double d = std::sqrt((lonT - lonF) * (lonT - lonF) + (latT - latF) * (latT - latF));
    if (best.distance > d) best = {d, lonT, latT};
}

}  // namespace

std::vector<CountedRow> traceTdoa(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
                               const GeoPoint &station2, const GeoPoint &refSite,
                               const SearchArea &area, double dtoTarget, double dtoRef, CellEnds ends) {
    const Geometry g = makeGeometry(sat1, sat2, station1, station2, refSite);
    const double refTerm = pathDifference(g.refSite, g);
    const double measured = (dtoTarget - dtoRef) * kSpeedOfLight;
    return traceLine(area, kTdoaStep, [&](double lon, double lat) {
        const EcefVector e = geoToEcef({lon, lat, 0});
        return (pathDifference(e, g) - refTerm) - measured;
    }, ends);
}

std::vector<CountedRow> traceFdoa(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
                               const GeoPoint &station2, const GeoPoint &refSite,
                               const SearchArea &area, double dfoTarget, double dfoRef,
                               double fUpTarget, double fDownTarget, double fUpRef, double fDownRef,
                               CellEnds ends) {
    const Geometry g = makeGeometry(sat1, sat2, station1, station2, refSite);
    const double refTerm = dopplerDifference(g.refSite, g, fUpRef, fDownRef);
    const double measured = dfoTarget - dfoRef;
    return traceLine(area, kFdoaStep, [&](double lon, double lat) {
        const EcefVector e = geoToEcef({lon, lat, 0});
        return (dopplerDifference(e, g, fUpTarget, fDownTarget) - refTerm) - measured;
    }, ends);
}

Nearest coarseIntersect(const std::vector<LineRow> &t, const std::vector<LineRow> &f) {
    Nearest coarse;
    for (const LineRow &ti : t)
        for (const LineRow &fj : f) {
            consider(coarse, ti.lonA, ti.lat, fj.lonA, fj.lat);
            if (ti.lonB != -1) {
                consider(coarse, ti.lonB, ti.lat, fj.lonA, fj.lat);
                if (fj.lonB != -1) consider(coarse, ti.lonB, ti.lat, fj.lonB, fj.lat);
            }
            if (fj.lonB != -1) consider(coarse, ti.lonA, ti.lat, fj.lonB, fj.lat);
        }
    return coarse;
}

Nearest secondaryIntersect(const std::vector<LineRow> &t, const std::vector<LineRow> &f,
                           const ExclusionBox &box) {
    const auto inBox = [&](double lon, double lat) {
        return box.lon0 - 1.5 < lon && lon < box.lon0 + 1.5 && box.lat0 - 1.5 < lat && lat < box.lat0 + 1.5;
    };
    Nearest second;
    for (const LineRow &ti : t)
        for (const LineRow &fj : f) {
            if (!inBox(ti.lonA, ti.lat) && !inBox(fj.lonA, fj.lat))
                consider(second, ti.lonA, ti.lat, fj.lonA, fj.lat);
            if (ti.lonB != -1 && !inBox(ti.lonB, ti.lat)) {
                consider(second, ti.lonB, ti.lat, fj.lonA, fj.lat);
                if (fj.lonB != -1 && !inBox(fj.lonB, fj.lat))
                    consider(second, ti.lonB, ti.lat, fj.lonB, fj.lat);
            }
            if (fj.lonB != -1 && !inBox(fj.lonB, fj.lat))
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
    const std::vector<LineRow> t =
        marked(traceTdoa(sat1, sat2, station1, station2, refSite, area, dtoTarget, dtoRef, ends));
    const std::vector<LineRow> f = marked(traceFdoa(sat1, sat2, station1, station2, refSite, area, dfoTarget,
                                                    dfoRef, fUpTarget, fDownTarget, fUpRef, fDownRef, ends));
    if (t.empty() || f.empty()) return {none, none};

    const Nearest coarse = coarseIntersect(t, f);
    const Nearest second = secondaryIntersect(t, f, {coarse.lon, coarse.lat});

    const Geometry geometry = makeGeometry(sat1, sat2, station1, station2, refSite);
    const TdoaResidual tdoa(geometry, dtoTarget, dtoRef);
    const FdoaResidual fdoa(geometry, dfoTarget, dfoRef, fUpTarget, fDownTarget, fUpRef, fDownRef);
    const auto solution = [&](const Nearest &start) {
        const std::optional<GeoPoint> p = refineFix(tdoa, fdoa, {start.lon, start.lat, 0});
        if (!p || !std::isfinite(p->lon) || !std::isfinite(p->lat) || !std::isfinite(p->height))
            return none;
        return *p;
    };
    return {solution(coarse), second.distance <= 1.2 ? solution(second) : none};
}

}  // namespace twostar::literal
