// Readers for the tool's line files, independent of the tool's own code.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "library_scenario.h"

namespace twostar::tool_test {

using Branch = std::vector<LonLat>;

struct LineFile {
    std::map<std::string, std::vector<Branch>> lines;  // by line name
    std::map<std::string, LonLat> places;              // by place name
    std::map<std::string, std::vector<Branch>> outlines;  // outer rings of the error polygons, by name
};

LineFile parseGeoJson(const std::string &text);
LineFile parseKml(const std::string &text);
LineFile parseCsv(const std::string &text);

}  // namespace twostar::tool_test
