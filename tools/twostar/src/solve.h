// The library's exports, called on a scenario: the fix and the two lines.
#pragma once

#include <optional>
#include <vector>

#include "scenario.h"

namespace twostar::cli {

// The row spacing of each line as the library traces it, degrees.
inline constexpr double kTdoaRowStepDegrees = 0.1;
inline constexpr double kFdoaRowStepDegrees = 0.3;

struct Fix {
    std::optional<GeoPoint> primary, secondary;  // empty: no solution
};

struct Lines {
    std::vector<LineRow> tdoa, fdoa;
};

// Both need scenario.measurements.
Fix computeFix(const Scenario &scenario);
Lines traceLines(const Scenario &scenario, const SearchArea &area);

// The lines through the target measurements shifted by the given amounts.
Lines traceShiftedLines(const Scenario &scenario, const SearchArea &area, double dtoShiftSeconds,
                        double dfoShiftHertz);

// Straight-line distance between two points, metres.
double distanceMeters(const GeoPoint &a, const GeoPoint &b);

}  // namespace twostar::cli
