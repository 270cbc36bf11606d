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

struct Fix {
    std::optional<GeoPoint> primary, secondary;  // empty: no solution
    // Each solution's status, final residuals and passes, as TwoStar_FIX reports them.
    FixReport report{};
    // With the scenario's standard deviations: the quality of each solution there is.
    std::optional<FixQuality> primaryQuality = std::nullopt, secondaryQuality = std::nullopt;
};

struct Lines {
    std::vector<LineRow> tdoa, fdoa;
};

// Both need scenario.measurements. The fix is TwoStar_FIX over the
// scenario's grid, else the standard grid (whose points are those of
// TwoStar_DTFO_DW but for crossings it misses); with standardDeviations it
// carries the quality of its solutions.
Fix computeFix(const Scenario &scenario);
Lines traceLines(const Scenario &scenario, const SearchArea &area);

// The lines through the target measurements shifted by the given amounts.
Lines traceShiftedLines(const Scenario &scenario, const SearchArea &area, double dtoShiftSeconds,
                        double dfoShiftHertz);

// The scenario as the library's record of one measurement; needs scenario.measurements.
Measurement measurementOf(const Scenario &scenario);

// The grid the fix of the scenario traces its lines in.
inline FixGrid fixGridOf(const Scenario &scenario) { return scenario.grid.value_or(kStandardFixGrid); }

// TwoStar_ERR at a solution; needs scenario.measurements and standardDeviations.
FixQuality assessSolution(const Scenario &scenario, const GeoPoint &point);

// How each residual changes per metre east and north of a point on the surface.
SurfaceJacobian residualGradients(const Scenario &scenario, const GeoPoint &point);

// Straight-line distance between two points, metres.
double distanceMeters(const GeoPoint &a, const GeoPoint &b);

// The length of a degree of latitude and of longitude at a point, metres.
struct DegreeLengths {
    double latMeters, lonMeters;
};
DegreeLengths degreeLengthsAt(const GeoPoint &point);

}  // namespace twostar::cli
