// The map's legend: one row for each kind of thing the map shows.
#pragma once

#include <string>
#include <vector>

#include <cairo.h>

#include "map_layout.h"
#include "map_style.h"

namespace twostar::cli {

struct LegendEntry {
    std::string label;
    enum { line, dashedLine, areaEdge, marker, ellipse, circle } sample;
    Rgb colour;
    PlaceKind kind;  // of a marker
};

// In order: the lines, their spread, the area's edge, ellipse and CEP50, then
// each kind of place there is.
std::vector<LegendEntry> legendEntries(const Situation &s, bool spreadShown, bool areaShown);

// The legend in the best free spot along the map's frame, which it adds to taken.
void drawLegend(cairo_t *cr, const Projection &p, const Situation &s, const std::vector<LegendEntry> &entries,
                std::vector<Box> &taken);

}  // namespace twostar::cli
