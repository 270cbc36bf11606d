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
    enum { line, thinLine, dashedLine, areaEdge, marker, ellipse, circle } sample;
    Rgb colour;
    PlaceKind kind;  // of a marker
};

// In order: the lines, each measurement's of many, their spread, the area's
// edge, ellipse and CEP50, then each kind of place there is.
std::vector<LegendEntry> legendEntries(const MapContent &content, bool spreadShown, bool areaShown);

// The legend's width and height at its font, pixels.
std::pair<double, double> legendSize(cairo_t *cr, const std::vector<LegendEntry> &entries);

// The legend in its box.
void drawLegend(cairo_t *cr, const Box &box, const std::vector<LegendEntry> &entries);

}  // namespace twostar::cli
