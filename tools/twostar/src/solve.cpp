/*
 * Translates a Scenario into the library's records, calls its exports and turns what comes back
 * into optionals and vectors. computeFix chooses between two paths: a plain fix, or, when hasPrior
 * holds, a calibration over the references followed by a fix with that calibration and the assumed
 * height. The lines and residual gradients go through tracedMeasurement, so that they belong to
 * the same calibrated measurement as the fix. Nearly everything here needs scenario.measurements,
 * and value() throws when they are absent.
 */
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

// All three fields must hold the marker before a point counts as absent. Exact comparison works
// because 999 has an exact double representation.
std::optional<GeoPoint> solutionOrNone(const GeoPoint &p) {
    if (p.lon == kNoSolution && p.lat == kNoSolution && p.height == kNoSolution) return std::nullopt;
    return p;
}

// Copies a row array out of the library and hands the array back at once.
std::vector<CountedRow> takeRows(double *array, int count) {
    // The library hands out plain doubles, read here as CountedRow records, so the struct's layout
    // must match the library's rows. count is in rows, not doubles.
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

// The record is filled by position, so the order here must follow Measurement's fields. Without
// standard deviations the sigmas are value-initialized.
Measurement measurementOf(const Scenario &s) {
    const Measurements &m = s.measurements.value();
    const Carriers &c = s.carriers;
    const ErrorSigmas sigmas = s.standardDeviations ? errorSigmasOf(*s.standardDeviations) : ErrorSigmas{};
    return {s.sat1,           s.sat2,          s.station1,         s.station2,      s.refSite,
            m.dtoTargetSeconds, m.dfoTargetHertz, m.dtoRefSeconds, m.dfoRefHertz, c.fUpTargetHertz,
            c.fDownTargetHertz, c.fUpRefHertz,   c.fDownRefHertz,  sigmas};
}

::FixSettings fixSettingsOf(const Scenario &s, double elevationMaskDegrees) {
    // The leading :: names the library's global FixSettings.
    return {fixGridOf(s).grid, elevationMaskDegrees};
}

// Quality is assessed only for solutions that exist, and only with standard deviations, which
// assessSolution requires.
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

// Zero stands for "not given" in both height fields. A height sigma alone is enough to take the
// prior path.
bool hasPrior(const Scenario &s) {
    return !s.references.empty() || s.assumedHeightMeters != 0 || s.heightSigmaMeters != 0;
}

CalibrationRun calibrateScenario(const Scenario &s) {
    const StandardDeviations d = s.standardDeviations.value_or(StandardDeviations{});
    const double position = d.satPositionMeters * d.satPositionMeters;
    const double velocity = d.satVelocityMetersPerSecond * d.satVelocityMetersPerSecond;
    CalibrationSetup setup{s.sat1, s.sat2, s.station1, s.station2, {}, {}};
    // The covariances are 6 x 6, so every seventh element lies on the diagonal: 0, 7 and 14 take
    // the position variance, 21, 28 and 35 the velocity variance. The other elements keep the
    // zeros from the setup's empty braces, which makes the components uncorrelated.
    for (int i = 0; i < 6; ++i) setup.sat1Covariance[7 * i] = setup.sat2Covariance[7 * i] = i < 3 ? position : velocity;
    const Measurements &m = s.measurements.value();
    const Carriers &c = s.carriers;
    const auto reference = [&](const GeoPoint &site, double dto, double dfo, double up, double down) {
        return ReferenceEmitter{site,     s.sat1,   s.sat2, 0, dto, dfo, up, down, d.measurements.timeDifferenceSeconds,
                                d.measurements.frequencyDifferenceHertz};
    };
    // refSite goes in first, so fits[0] is its residual and fits[i + 1] belongs to
    // s.references[i].
    std::vector<ReferenceEmitter> references = {
        reference(s.refSite, m.dtoRefSeconds, m.dfoRefHertz, c.fUpRefHertz, c.fDownRefHertz)};
    // A carrier of zero means the reference gave none, and refSite's takes its place. Up and down
    // are decided separately.
    for (const ReferenceObservation &r : s.references)
        references.push_back(reference(r.site, r.dtoSeconds, r.dfoHertz, r.fUpHertz != 0 ? r.fUpHertz : c.fUpRefHertz,
                                       r.fDownHertz != 0 ? r.fDownHertz : c.fDownRefHertz));
    // The fits need their full size before the call, because the library writes one per reference
    // through the bare pointer.
    CalibrationRun run{{}, std::vector<MeasurementFit>(references.size())};
    TwoStar_CALIBRATE(&setup, references.data(), static_cast<int>(references.size()), &run.calibration,
                      run.fits.data());
    return run;
}

namespace {

// TwoStar_ERRC's ellipse, with the calibration and the height the fix took.
FixQuality assessWithPrior(const Measurement &measurement, const FixPrior &prior, const GeoPoint &point) {
    ConsiderQuality quality{};
    TwoStar_ERRC(&measurement, &prior, &point, &quality);
    return quality.quality;
}

// The fix of a scenario with references or an assumed height: calibrated first, then
// fixed at that height, its ellipses with the remaining uncertainty considered.
Fix priorFix(const Scenario &s, double elevationMaskDegrees) {
    const Measurement measurement = measurementOf(s);
    Fix fix;
    fix.searched = fixGridOf(s);
    fix.elevationMaskDegrees = elevationMaskDegrees;
    const ::FixSettings settings = fixSettingsOf(s, elevationMaskDegrees);
    // With only a height assumed there is nothing to calibrate: fix.calibration stays empty and
    // the prior carries a null pointer.
    if (!s.references.empty()) {
        CalibrationRun run = calibrateScenario(s);
        fix.calibration = run.calibration;
        fix.referenceFits = std::move(run.fits);
    }
    // prior points into fix.calibration, so that must not be reset or moved while prior is in use,
    // which lasts until the qualities below are assessed.
    const FixPrior prior = {fix.calibration ? &*fix.calibration : nullptr, s.assumedHeightMeters, s.heightSigmaMeters};
    TwoStar_FIXC(&measurement, &prior, &settings, &fix.report);
    fix.primary = solutionOrNone(fix.report.primary.point);
    fix.secondary = solutionOrNone(fix.report.secondary.point);
    if (s.standardDeviations) {
        if (fix.primary) fix.primaryQuality = assessWithPrior(measurement, prior, *fix.primary);
        if (fix.secondary) fix.secondaryQuality = assessWithPrior(measurement, prior, *fix.secondary);
    }
    return fix;
}

}  // namespace

// Both paths return the same kind of Fix; calibration and referenceFits are filled only on the
// prior path, and only with further references.
Fix computeFix(const Scenario &s, double elevationMaskDegrees) {
    if (hasPrior(s)) return priorFix(s, elevationMaskDegrees);
    const Measurement measurement = measurementOf(s);
    const ::FixSettings settings = fixSettingsOf(s, elevationMaskDegrees);
    FixReport report{};
    TwoStar_FIXS(&measurement, &settings, &report);
    return fixOf(s, elevationMaskDegrees, report);
}

// Independent errors add in squares, so two equal deviations combine to root two times one of
// them: 3 Hz on target and reference gives sqrt(9 + 9), about 4.24 Hz, on their difference.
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

// The measurement the lines belong to: with references, the calibrated one the fix solves.
Measurement tracedMeasurement(const Scenario &s) {
    const Measurement m = measurementOf(s);
    // An assumed height alone does not change the measurement, so only further references lead to
    // a calibration here. It is computed anew on each call.
    if (s.references.empty()) return m;
    const Calibration calibration = calibrateScenario(s).calibration;
    Measurement calibrated = m;
    TwoStar_CALIBRATED(&m, &calibration, &calibrated);
    return calibrated;
}

SurfaceJacobian residualGradients(const Scenario &s, const GeoPoint &point) {
    const Measurement m = tracedMeasurement(s);
    return surfaceJacobian(makeGeometry(m.sat1, m.sat2, m.station1, m.station2, m.refSite), m.fUpTarget, point);
}

// Only the target's differences are shifted. The reference's stay, so target minus reference moves
// by exactly the given amount.
Lines traceShiftedLines(const Scenario &s, const SearchArea &area, double dtoShiftSeconds,
                        double dfoShiftHertz) {
    const Measurement m = tracedMeasurement(s);
    double *rows = nullptr;
    int count = 0;
    Lines lines;
    TwoStar_SCXN(&m.sat1, &m.sat2, &m.station1, &m.station2, &m.refSite, &area, m.dtoTarget + dtoShiftSeconds,
                 m.dtoRef, &rows, &count);
    // takeRows frees this array before the next call reuses rows and count; the other order would
    // lose the pointer to it.
    lines.tdoa = takeRows(rows, count);
    TwoStar_PCXN(&m.sat1, &m.sat2, &m.station1, &m.station2, &m.refSite, &area, m.dfoTarget + dfoShiftHertz,
                 m.dfoRef, m.fUpTarget, m.fDownTarget, m.fUpRef, m.fDownRef, &rows, &count);
    lines.fdoa = takeRows(rows, count);
    return lines;
}

Lines traceLines(const Scenario &s, const SearchArea &area) { return traceShiftedLines(s, area, 0, 0); }

Elevations elevationsAt(const Scenario &s, const GeoPoint &point) {
    const EcefVector at = geoToEcef(point);
    return {elevation(point, at, {s.sat1.x, s.sat1.y, s.sat1.z}), elevation(point, at, {s.sat2.x, s.sat2.y, s.sat2.z})};
}

// The straight chord through the earth, not the way along its surface, so it falls short of the
// ground distance for points far apart.
double distanceMeters(const GeoPoint &a, const GeoPoint &b) {
    const EcefVector p = geoToEcef(a), q = geoToEcef(b);
    return std::hypot(p.x - q.x, p.y - q.y, p.z - q.z);
}

// From the meridian and prime-vertical radii of curvature of the library's ellipsoid.
DegreeLengths degreeLengthsAt(const GeoPoint &p) {
    // At the equator w is 1, which leaves the meridian radius at its smallest and the
    // prime-vertical radius equal to the equatorial one. Both grow towards the poles.
    const double sinLat = std::sin(p.lat * kDegToRad);
    const double w = std::sqrt(1 - kEccentricitySquared * sinLat * sinLat);
    const double meridian = kEquatorialRadius * kOneMinusEccentricitySquared / (w * w * w);
    const double primeVertical = kEquatorialRadius / w;
    // Height lengthens both radii. The cosine shrinks a degree of longitude with the parallel's
    // circle: about half its equatorial length at 60 degrees, next to nothing at a pole.
    return {(meridian + p.height) * kDegToRad, (primeVertical + p.height) * std::cos(p.lat * kDegToRad) * kDegToRad};
}

}  // namespace twostar::cli
