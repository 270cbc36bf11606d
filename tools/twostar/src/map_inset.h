// The enlarged view of a fix whose ellipse would be a dot on the map: the
// ellipse and CEP50 circle, both lines to first order with one standard
// deviation either side, the true emitter when near, and a scale bar.
#pragma once

#include <string>

#include <cairo.h>

#include "map_layout.h"

namespace twostar::cli {

// Metres east and north of the fix onto its square box, north up.
struct Inset {
    const FixDetail *detail;
    Box box;
    double pixelsPerMeter;
    Pixel pixel(const EastNorth &m) const {
        return {box.x + box.w / 2 + m.east * pixelsPerMeter, box.y + box.h / 2 - m.north * pixelsPerMeter};
    }
};

// Half the view's width in metres: the ellipse and CEP50 with room around
// them, and the true emitter when it is near.
double insetHalfWidthMeters(const FixDetail &detail, const Situation &s);

// The view at its place, scaled to show what insetHalfWidthMeters asks for.
Inset insetAt(const InsetPlace &place, const Situation &s);

// A round length near target and at most target: 1, 2 or 5 times a power of ten, metres.
double roundLength(double target);

// "500 m", "2 km".
std::string lengthLabel(double metres);

// The view, with a lead from the fix on the map (through p) to its box.
void drawInset(cairo_t *cr, const Inset &inset, const Projection &p, const Situation &s);

}  // namespace twostar::cli
