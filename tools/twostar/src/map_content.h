// What a map shows: the situation, the lines one standard deviation either
// side, the fixes that get an enlarged view, and the coastlines.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "coastlines.h"
#include "map_basemap.h"
#include "situation.h"
#include "solve.h"

namespace twostar::cli {

// What the enlarged view of a fix shows besides its ellipse: both lines to
// first order around it, and one standard deviation either side.
struct FixDetail {
    const Place *fix = nullptr;  // a fix of the situation, with its quality
    SurfaceJacobian gradients{};  // of the residuals at the fix, per metre east and north
    double tdoaSpreadMeters = 0, fdoaSpreadHertz = 0;  // the residuals' change one deviation away
};

struct MapContent {
    const Situation *situation = nullptr;
    // The lines one standard deviation either side of each measurement.
    std::vector<TracedLine> tdoaSpread, fdoaSpread;
    // Fixes whose ellipse may be too small for the map; the map enlarges those.
    std::vector<FixDetail> fixDetails;
    // Of a combined fix: each measurement's two lines, drawn thin in its own colour.
    std::vector<std::pair<TracedLine, TracedLine>> measurementLines;
    const Coastlines *coastlines = nullptr;  // GSHHS shores; null: drawn without
    const BaseMap *baseMap = nullptr;        // countries; null: drawn without
    std::optional<LonLatBox> extent;  // the map's, when asked for; else one that holds everything
    bool shoresFromGshhs = false;  // asked for: the countries are then drawn as outlines, not as land
};

}  // namespace twostar::cli
