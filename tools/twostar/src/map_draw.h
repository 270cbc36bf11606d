// The marks the map is made of, drawn with cairo: text, place markers, error
// ellipses and the styles of strokes.
#pragma once

#include <functional>
#include <string>

#include <cairo.h>

#include "map_layout.h"
#include "map_style.h"

namespace twostar::cli {

void setColour(cairo_t *cr, const Rgb &c, double alpha = 1);

// Strokes the current path with a dash pattern, then leaves strokes solid again.
void strokeDashed(cairo_t *cr, const Dash &dash);

enum class Align { left, centre, right };

void text(cairo_t *cr, const std::string &s, double x, double y, Align align, double size);

// Shortened with an ellipsis where it would run past maxWidth.
void fittedText(cairo_t *cr, std::string s, double x, double y, double maxWidth, double size);

// The width of s at the current font and size.
double textWidth(cairo_t *cr, const std::string &s);

// A station's triangle, the reference's square, the true emitter's cross, a
// fix's star or a single measurement's dot, centred on (x, y).
void drawMarker(cairo_t *cr, PlaceKind kind, double x, double y);

// Fill and outline of the current path as an error ellipse, and outline as a CEP50 circle.
void fillAndStrokeEllipse(cairo_t *cr);
void strokeCepCircle(cairo_t *cr);

// The 1-sigma ellipse and the CEP50 circle of a fix, metres around it placed through toPixel.
void drawEllipse(cairo_t *cr, const FixQuality &q, const std::function<Pixel(const EastNorth &)> &toPixel);

// A box of paper over the map, framed: the legend's, the figures', the scale bar's.
void drawPaperBox(cairo_t *cr, const Box &box);

// A bar of the given length in pixels from (x, y) to the right, labelled with its metres.
void drawScaleBar(cairo_t *cr, double x, double y, double metres, double pixels);

// Outline of the current path as the edge of the search area.
void strokeAreaEdge(cairo_t *cr);

}  // namespace twostar::cli
