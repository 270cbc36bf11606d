// Fixes as CSV for spreadsheets: a header, then one row per solution.
#pragma once

#include <optional>
#include <string>

#include "fix_report.h"
#include "scenario.h"
#include "solve.h"

namespace twostar::cli {

// id, line, solution, status, the point (degrees rounded to 1e-9, metres),
// the ellipse (semi-axes in metres, scaled to ellipseConfidence, bearing in
// degrees), CEP50 (m), the final residuals (m, Hz), checks (the names of
// TwoStar_CHECK's warnings, space-separated) and error, the reason a record
// has no fix.
std::string csvHeader();

// Two rows: the primary and the secondary solution.
std::string fixToCsv(const Fix &fix, const Scenario &scenario, const std::vector<ScenarioFinding> &warnings, int line,
                     const ReportSettings &settings);

// One row: why the record at line could not be fixed.
std::string errorToCsv(int line, const std::optional<ScenarioId> &id, const std::string &message);

}  // namespace twostar::cli
