// The calibration a fix used, as JSON and as text: the corrections, what the
// references determined, and each reference's post-fit residual.
#pragma once

#include <string>

#include "json_fields.h"
#include "scenario.h"
#include "solve.h"

namespace twostar::cli {

// {"status", "references", "timeOffsetSeconds", "frequencyOffsetHertz",
// "corrections": {"sat1"/"sat2": {"positionMeters", "velocityMetersPerSecond"}},
// "determinedCombinations", "determined": the 12 shares, "chiSquare": {"cost",
// "degreesOfFreedom", "pValue"}, "residuals": per reference, refSite first}.
Json calibrationToJson(const Calibration &calibration, const std::vector<MeasurementFit> &fits,
                       const Scenario &scenario);

// "calibration    4 references: ..." lines.
std::string calibrationText(const Calibration &calibration, const std::vector<MeasurementFit> &fits,
                            const Scenario &scenario);

}  // namespace twostar::cli
