// The box of figures on the map: each fix's position, where it lies, its
// ellipse's semi-axes and orientation, CEP50 and the ellipse's confidence.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <cairo.h>

#include "map_layout.h"

namespace twostar::cli {

// The box's lines, a fix's first line bold: none without a fix.
struct FiguresLine {
    std::string text;
    bool heading;
};
std::vector<FiguresLine> figuresLines(const Situation &s);

std::pair<double, double> figuresSize(cairo_t *cr, const std::vector<FiguresLine> &lines);
void drawFigures(cairo_t *cr, const Box &box, const std::vector<FiguresLine> &lines);

// The scale bar of the main map: a round length of about a fifth of its
// width at its middle latitude, in metres, and that length in pixels.
struct ScaleBar {
    double metres, pixels;
};
ScaleBar scaleBarOf(const Projection &p);
std::pair<double, double> scaleBarSize(cairo_t *cr, const ScaleBar &bar);
void drawScaleBarBox(cairo_t *cr, const Box &box, const ScaleBar &bar);

}  // namespace twostar::cli
