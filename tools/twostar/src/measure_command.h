// The four measurements of a scenario from its recordings, for twostar
// measure and the demo.
#pragma once

#include <string>
#include <vector>

#include "commands.h"
#include "scenario.h"
#include "surface_plot.h"

namespace twostar::cli {

struct ScenarioMeasurement {
    Scenario scenario;  // the geometry with the measurements and their standard deviations
    std::string report;  // readable, a block for each carrier
    bool allFound;       // both statuses TWOSTAR_MEASURE_FOUND
    std::vector<SurfacePlot> surfaces;  // when options.surfaces names a base
    std::vector<MeasureResult> results;  // the target's, the reference's
};

// options.scenario is not read: geometry stands for it.
ScenarioMeasurement measureScenario(const Scenario &geometry, const MeasureOptions &options);

}  // namespace twostar::cli
