// A scenario file read straight into the library's records, so that the
// tool's outputs can be checked against the library's own results.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "twostar.h"

namespace twostar::tool_test {

struct LibraryScenario {
    SatState sat1, sat2;
    GeoPoint station1, station2, refSite;
    SearchArea area;  // the file's searchArea, else the standard grid's area
    double dtoTarget, dfoTarget, dtoRef, dfoRef;
    double fUpTarget, fDownTarget, fUpRef, fDownRef;
    std::optional<ErrorSigmas> sigmas;  // from the file's standardDeviations
    std::optional<FixGrid> grid;        // where the fix searches: the file's grid, else its searchArea; none: standard
};

LibraryScenario fromJson(const nlohmann::json &scenario);
LibraryScenario fromFile(const std::string &path);

FixResult libraryFix(const LibraryScenario &s);
// The scenario as TwoStar_FIX and TwoStar_MULTI take it; sigmas 0 without standardDeviations.
Measurement measurementOf(const LibraryScenario &s);
// TwoStar_FIXS over the file's grid, or the standard grid without one, with the elevation mask (degrees).
FixReport libraryReport(const LibraryScenario &s, double elevationMask = 0);
FixQuality libraryQuality(const LibraryScenario &s, const GeoPoint &point);  // needs s.sigmas
// The lines with every crossing counted (TwoStar_SCXN, TwoStar_PCXN), as the tool traces them.
std::vector<CountedRow> libraryTdoaRows(const LibraryScenario &s);
std::vector<CountedRow> libraryFdoaRows(const LibraryScenario &s);

using LonLat = std::pair<double, double>;

// Every crossing of the rows, as (lon, lat), sorted.
std::vector<LonLat> crossingsOf(const std::vector<CountedRow> &rows);

}  // namespace twostar::tool_test
