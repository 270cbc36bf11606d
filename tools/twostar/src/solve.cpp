#include "solve.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "geodesy/constants.h"
#include "geodesy/geodesy.h"
#include "models/visibility.h"

namespace twostar::cli {

namespace {

constexpr double kNoSolution = 999;  // the library's "no solution" in all three fields

std::optional<GeoPoint> solutionOrNone(const GeoPoint &p) {
    if (p.lon == kNoSolution && p.lat == kNoSolution && p.height == kNoSolution) return std::nullopt;
    return p;
}

// Copies a row array out of the library and hands the array back at once.
std::vector<CountedRow> takeRows(double *array, int count) {
    const auto *rows = reinterpret_cast<const CountedRow *>(array);
    std::vector<CountedRow> copy(rows, rows + count);
    freeBuff(array);
    return copy;
}

ErrorSigmas errorSigmasOf(const StandardDeviations &d) {
    return {d.measurements.timeDifferenceSeconds, d.measurements.frequencyDifferenceHertz, d.satPositionMeters,
            d.satVelocityMetersPerSecond};
}

}  // namespace

Measurement measurementOf(const Scenario &s) {
    const Measurements &m = s.measurements.value();
    const Carriers &c = s.carriers;
    const ErrorSigmas sigmas = s.standardDeviations ? errorSigmasOf(*s.standardDeviations) : ErrorSigmas{};
    return {s.sat1,           s.sat2,          s.station1,         s.station2,      s.refSite,
            m.dtoTargetSeconds, m.dfoTargetHertz, m.dtoRefSeconds, m.dfoRefHertz, c.fUpTargetHertz,
            c.fDownTargetHertz, c.fUpRefHertz,   c.fDownRefHertz,  sigmas};
}

::FixSettings fixSettingsOf(const Scenario &s, double elevationMaskDegrees) {
    return {fixGridOf(s).grid, elevationMaskDegrees};
}

Fix fixOf(const Scenario &s, double elevationMaskDegrees, const FixReport &report) {
    Fix fix;
    fix.searched = fixGridOf(s);
    fix.elevationMaskDegrees = elevationMaskDegrees;
    fix.report = report;
    fix.primary = solutionOrNone(fix.report.primary.point);
    fix.secondary = solutionOrNone(fix.report.secondary.point);
    if (s.standardDeviations) {
        if (fix.primary) fix.primaryQuality = assessSolution(s, *fix.primary);
        if (fix.secondary) fix.secondaryQuality = assessSolution(s, *fix.secondary);
    }
    return fix;
}

Fix computeFix(const Scenario &s, double elevationMaskDegrees) {
    const Measurement measurement = measurementOf(s);
    const ::FixSettings settings = fixSettingsOf(s, elevationMaskDegrees);
    FixReport report{};
    TwoStar_FIXS(&measurement, &settings, &report);
    return fixOf(s, elevationMaskDegrees, report);
}

MeasurementDeviations differenceDeviations(const MeasurementDeviations &each) {
    return {each.timeDifferenceSeconds * std::numbers::sqrt2, each.frequencyDifferenceHertz * std::numbers::sqrt2};
}

FixQuality assessSolution(const Scenario &s, const GeoPoint &point) {
    const Measurements &m = s.measurements.value();
    const Carriers &c = s.carriers;
    const ErrorSigmas sigmas = errorSigmasOf(s.standardDeviations.value());
    FixQuality quality{};
    TwoStar_ERR(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, m.dtoTargetSeconds, m.dfoTargetHertz,
                m.dtoRefSeconds, m.dfoRefHertz, c.fUpTargetHertz, c.fDownTargetHertz, c.fUpRefHertz,
                c.fDownRefHertz, &point, &sigmas, &quality);
    return quality;
}

SurfaceJacobian residualGradients(const Scenario &s, const GeoPoint &point) {
    return surfaceJacobian(makeGeometry(s.sat1, s.sat2, s.station1, s.station2, s.refSite),
                           s.carriers.fUpTargetHertz, point);
}

Lines traceShiftedLines(const Scenario &s, const SearchArea &area, double dtoShiftSeconds,
                        double dfoShiftHertz) {
    const Measurements &m = s.measurements.value();
    const Carriers &c = s.carriers;
    double *rows = nullptr;
    int count = 0;
    Lines lines;
    TwoStar_SCXN(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area,
                 m.dtoTargetSeconds + dtoShiftSeconds, m.dtoRefSeconds, &rows, &count);
    lines.tdoa = takeRows(rows, count);
    TwoStar_PCXN(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area,
                 m.dfoTargetHertz + dfoShiftHertz, m.dfoRefHertz, c.fUpTargetHertz, c.fDownTargetHertz,
                 c.fUpRefHertz, c.fDownRefHertz, &rows, &count);
    lines.fdoa = takeRows(rows, count);
    return lines;
}

Lines traceLines(const Scenario &s, const SearchArea &area) { return traceShiftedLines(s, area, 0, 0); }

Elevations elevationsAt(const Scenario &s, const GeoPoint &point) {
    const EcefVector at = geoToEcef(point);
    return {elevation(point, at, {s.sat1.x, s.sat1.y, s.sat1.z}), elevation(point, at, {s.sat2.x, s.sat2.y, s.sat2.z})};
}

double distanceMeters(const GeoPoint &a, const GeoPoint &b) {
    const EcefVector p = geoToEcef(a), q = geoToEcef(b);
    return std::hypot(p.x - q.x, p.y - q.y, p.z - q.z);
}

// From the meridian and prime-vertical radii of curvature of the library's ellipsoid.
DegreeLengths degreeLengthsAt(const GeoPoint &p) {
    const double sinLat = std::sin(p.lat * kDegToRad);
    const double w = std::sqrt(1 - kEccentricitySquared * sinLat * sinLat);
    const double meridian = kEquatorialRadius * kOneMinusEccentricitySquared / (w * w * w);
    const double primeVertical = kEquatorialRadius / w;
    return {(meridian + p.height) * kDegToRad, (primeVertical + p.height) * std::cos(p.lat * kDegToRad) * kDegToRad};
}

double ellipseSigmas(const GeoPoint &fix, const FixQuality &q, const GeoPoint &point) {
    const DegreeLengths d = degreeLengthsAt(fix);
    const double east = std::remainder(point.lon - fix.lon, 360.0) * d.lonMeters, north = (point.lat - fix.lat) * d.latMeters;
    const double angle = q.orientation * std::numbers::pi / 180;  // clockwise from north
    const double along = north * std::cos(angle) + east * std::sin(angle);
    const double across = -north * std::sin(angle) + east * std::cos(angle);
    return std::hypot(along / q.semiMajor, across / q.semiMinor);
}

}  // namespace twostar::cli
