// The library's exports, called on a scenario: the fix and the two lines.
#pragma once

#include <optional>
#include <vector>

#include "quality/assess.h"
#include "scenario.h"

namespace twostar::cli {

// The row spacing of each line as the library traces it, degrees.
inline constexpr double kTdoaRowStepDegrees = 0.1;
inline constexpr double kFdoaRowStepDegrees = 0.3;

// The elevation mask of a fix that takes every satellite above the horizon as seen, degrees.
inline constexpr double kHorizonDegrees = 0;

// Whether a solution's status comes with a point.
inline bool hasPoint(const FixSolution &solution) {
    return solution.status == TWOSTAR_FIX_FOUND || solution.status == TWOSTAR_FIX_NOT_CONVERGED ||
           solution.status == TWOSTAR_FIX_NOT_VISIBLE;
}

// Whether the emitter may be at a solution: it has a point that both satellites see.
inline bool isVisiblePoint(const FixSolution &solution) {
    return hasPoint(solution) && solution.status != TWOSTAR_FIX_NOT_VISIBLE;
}

struct Fix {
    std::optional<GeoPoint> primary, secondary;  // empty: no solution
    // Each solution's status, final residuals and passes, as TwoStar_FIXS reports them.
    FixReport report{};
    SearchedGrid searched{};  // where the lines were traced
    double elevationMaskDegrees = kHorizonDegrees;  // below it a satellite cannot be seen from a solution
    // With the scenario's standard deviations: the quality of each solution there is.
    std::optional<FixQuality> primaryQuality = std::nullopt, secondaryQuality = std::nullopt;
    // With references beyond refSite: the calibration the fix used and each reference's post-fit residual,
    // refSite's first.
    std::optional<Calibration> calibration = std::nullopt;
    std::vector<MeasurementFit> referenceFits = {};
};

// Every crossing counted (TwoStar_SCXN, TwoStar_PCXN): -1 is a longitude like any other.
struct Lines {
    std::vector<CountedRow> tdoa, fdoa;
};

// The calibration over refSite and the scenario's references (TwoStar_CALIBRATE), with the
// satellites' prior and the measurements' weights of its standardDeviations.
struct CalibrationRun {
    Calibration calibration;
    std::vector<MeasurementFit> fits;
};
CalibrationRun calibrateScenario(const Scenario &scenario);

// Both need scenario.measurements. The fix is TwoStar_FIXS over
// fixGridOf(scenario) with the mask (the standard grid's points are those of
// TwoStar_DTFO_DW but for crossings it misses); with standardDeviations it
// carries the quality of its solutions. A scenario with a prior (hasPrior) is
// calibrated first and fixed by TwoStar_FIXC at its assumed height instead.
Fix computeFix(const Scenario &scenario, double elevationMaskDegrees);
// The settings computeFix fixes with, and the fix it makes of their report
// (for a scenario without a prior).
::FixSettings fixSettingsOf(const Scenario &scenario, double elevationMaskDegrees);
Fix fixOf(const Scenario &scenario, double elevationMaskDegrees, const FixReport &report);
Lines traceLines(const Scenario &scenario, const SearchArea &area);

// The lines through the target measurements shifted by the given amounts; with references, those
// of the calibrated measurement (TwoStar_CALIBRATED), through the fix.
Lines traceShiftedLines(const Scenario &scenario, const SearchArea &area, double dtoShiftSeconds,
                        double dfoShiftHertz);

// The scenario as the library's record of one measurement; needs scenario.measurements.
Measurement measurementOf(const Scenario &scenario);

// The deviations of target minus reference, for the lines one deviation
// either side: root two times each measured difference's.
MeasurementDeviations differenceDeviations(const MeasurementDeviations &each);

// TwoStar_ERR at a solution; needs scenario.measurements and standardDeviations.
FixQuality assessSolution(const Scenario &scenario, const GeoPoint &point);

// Whether a fix of the scenario takes more than its measurement: references beyond refSite, or a height.
bool hasPrior(const Scenario &scenario);

// How each residual changes per metre east and north of a point on the surface.
SurfaceJacobian residualGradients(const Scenario &scenario, const GeoPoint &point);

// Each satellite's elevation above the horizon of a point, degrees.
struct Elevations {
    double sat1, sat2;
};
Elevations elevationsAt(const Scenario &scenario, const GeoPoint &point);

// Straight-line distance between two points, metres.
double distanceMeters(const GeoPoint &a, const GeoPoint &b);

// The length of a degree of latitude and of longitude at a point, metres.
struct DegreeLengths {
    double latMeters, lonMeters;
};
DegreeLengths degreeLengthsAt(const GeoPoint &point);

}  // namespace twostar::cli
