#include "solve.h"

#include <cmath>

#include "geodesy/geodesy.h"

namespace twostar::cli {

namespace {

constexpr double kNoSolution = 999;  // the library's "no solution" in all three fields

std::optional<GeoPoint> solutionOrNone(const GeoPoint &p) {
    if (p.lon == kNoSolution && p.lat == kNoSolution && p.height == kNoSolution) return std::nullopt;
    return p;
}

// Copies a row array out of the library and hands the array back at once.
std::vector<LineRow> takeRows(double *array, int count) {
    const auto *rows = reinterpret_cast<const LineRow *>(array);
    std::vector<LineRow> copy(rows, rows + count);
    freeBuff(array);
    return copy;
}

}  // namespace

Fix computeFix(const Scenario &s) {
    const Measurements &m = s.measurements.value();
    const Carriers &c = s.carriers;
    SearchArea area{};
    FixResult result{};
    TwoStar_DTFO_DW(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area, m.dtoTargetSeconds,
                    m.dfoTargetHertz, m.dtoRefSeconds, m.dfoRefHertz, c.fUpTargetHertz,
                    c.fDownTargetHertz, c.fUpRefHertz, c.fDownRefHertz, &result);
    return {solutionOrNone(result.primary), solutionOrNone(result.secondary)};
}

Lines traceShiftedLines(const Scenario &s, const SearchArea &area, double dtoShiftSeconds,
                        double dfoShiftHertz) {
    const Measurements &m = s.measurements.value();
    const Carriers &c = s.carriers;
    double *rows = nullptr;
    int count = 0;
    Lines lines;
    TwoStar_SCX(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area,
                m.dtoTargetSeconds + dtoShiftSeconds, m.dtoRefSeconds, &rows, &count);
    lines.tdoa = takeRows(rows, count);
    TwoStar_PCX(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area,
                m.dfoTargetHertz + dfoShiftHertz, m.dfoRefHertz, c.fUpTargetHertz, c.fDownTargetHertz,
                c.fUpRefHertz, c.fDownRefHertz, &rows, &count);
    lines.fdoa = takeRows(rows, count);
    return lines;
}

Lines traceLines(const Scenario &s, const SearchArea &area) { return traceShiftedLines(s, area, 0, 0); }

double distanceMeters(const GeoPoint &a, const GeoPoint &b) {
    const EcefVector p = geoToEcef(a), q = geoToEcef(b);
    return std::hypot(p.x - q.x, p.y - q.y, p.z - q.z);
}

}  // namespace twostar::cli
