/*
 * Draws the enlarged view of a fix in a flat frame of metres east and north with the fix at the
 * origin. insetAt sets the scale once from insetHalfWidthMeters, and drawInset then places lines,
 * ellipse, markers and scale bar through Inset::pixel, so they all agree. Every fix handled here
 * must carry a quality, which is dereferenced without a test.
 */
#include "map_inset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "map_draw.h"

namespace twostar::cli {

namespace {

// Half the enlarged view's width, at least, in semi-major axes, and in CEP50
// or the true emitter's offset.
constexpr double kInsetSemiMajors = 1.3, kInsetRoom = 1.2;
// The true emitter is brought into the view when it lies within this many
// semi-major axes of the fix; farther off it would shrink the ellipse away.
constexpr double kInsetEmitterReach = 4;

// Takes the first emitter in the order of the places; none is a normal result and the callers then
// leave it out.
std::optional<GeoPoint> emitterOf(const Situation &s) {
    for (const Place &place : s.places)
        if (place.kind == PlaceKind::emitter) return place.point;
    return std::nullopt;
}

// The straight line where a residual, value at the fix plus gradient times
// the offset, equals level: the line to first order.
void insetLine(cairo_t *cr, const Inset &inset, double value, double east, double north, double level) {
    // The foot is the line's nearest point to the fix, reached along the gradient. With value 6,
    // gradient (3, 4) and level 0, shift is -6/25 = -0.24 and the foot (-0.72, -0.96), where 6 -
    // 2.16 - 3.84 = 0. The gradient must not be zero.
    const double slope2 = east * east + north * north, slope = std::sqrt(slope2);
    // Two box widths either way from the foot exceed the box's diagonal, so a line whose foot is
    // in view crosses it fully; the clip in drawInset trims the rest.
    const double shift = (level - value) / slope2, reach = 2 * inset.box.w / inset.pixelsPerMeter;
    const EastNorth foot = {east * shift, north * shift}, along = {-north / slope, east / slope};
    const auto [x0, y0] = inset.pixel({foot.east - reach * along.east, foot.north - reach * along.north});
    const auto [x1, y1] = inset.pixel({foot.east + reach * along.east, foot.north + reach * along.north});
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
}

void strokeInsetLines(cairo_t *cr, const Inset &inset, double value, double east, double north, double spread,
                      const Rgb &colour) {
    // Both spread lines form one path and are stroked together, before the solid line so that it
    // lies on top. A spread of zero would only repeat that line.
    if (spread > 0) {
        insetLine(cr, inset, value, east, north, -spread);
        insetLine(cr, inset, value, east, north, spread);
        setColour(cr, colour, kSpreadAlpha);
        cairo_set_line_width(cr, kSpreadLineWidth);
        strokeDashed(cr, kSpreadDash);
    }
    insetLine(cr, inset, value, east, north, 0);
    setColour(cr, colour);
    cairo_set_line_width(cr, kInsetLineWidth);
    cairo_stroke(cr);
}

}  // namespace

// With semi-major axis 100 and CEP50 80, half is max(130, 96) = 130. An emitter 300 m east lies
// within 4 x 100 and widens it to 360; one at 450 m leaves it at 130.
double insetHalfWidthMeters(const FixDetail &d, const Situation &s) {
    const FixQuality &q = *d.fix->quality;
    double half = std::max(kInsetSemiMajors * q.semiMajor, kInsetRoom * q.cep50);
    if (const auto emitter = emitterOf(s)) {
        const EastNorth off = offsetMeters(d.fix->point, *emitter);
        // The view is square, so the larger of the two offsets decides whether a point fits, not
        // its distance.
        const double farthest = std::max(std::fabs(off.east), std::fabs(off.north));
        if (farthest < kInsetEmitterReach * q.semiMajor) half = std::max(half, kInsetRoom * farthest);
    }
    return half;
}

Inset insetAt(const InsetPlace &place, const Situation &s) {
    return {place.detail, place.box, place.box.w / (2 * insetHalfWidthMeters(*place.detail, s))};
}

// For 340 the power is 100; 500 is too long and 200 fits. The target must be positive for the
// logarithm.
double roundLength(double target) {
    const double power = std::pow(10, std::floor(std::log10(target)));
    for (double step : {5.0, 2.0, 1.0})
        if (step * power <= target) return step * power;
    // Reached when rounding in log10 or pow leaves the power just above the target.
    return power;
}

std::string lengthLabel(double metres) {
    char label[32];
    std::snprintf(label, sizeof label, metres >= 1000 ? "%g km" : "%g m", metres >= 1000 ? metres / 1000 : metres);
    return label;
}

// The lead is drawn before the clip is set, since it runs outside the box.
void drawInset(cairo_t *cr, const Inset &inset, const Projection &p, const Situation &s) {
    const FixDetail &d = *inset.detail;
    const FixQuality &q = *d.fix->quality;
    const Box &b = inset.box;
    // A thin lead from the fix on the map to the nearer side of its view.
    const double fx = p.x(d.fix->point.lon), fy = p.y(d.fix->point.lat);
    cairo_move_to(cr, fx, fy);
    const auto [lx, ly] = nearestOnBox(b, fx, fy);
    cairo_line_to(cr, lx, ly);
    setColour(cr, kInk, kLeadAlpha);
    cairo_set_line_width(cr, kLeadWidth);
    cairo_stroke(cr);

    cairo_save(cr);
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    setColour(cr, kInsetPaper);
    // Filling with preserve keeps the rectangle as the path that the clip then takes.
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    const SurfaceJacobian &g = d.gradients;
    strokeInsetLines(cr, inset, q.tdoaResidual, g.tdoaEast, g.tdoaNorth, d.tdoaSpreadMeters, kTdoaColour);
    strokeInsetLines(cr, inset, q.fdoaResidual, g.fdoaEast, g.fdoaNorth, d.fdoaSpreadHertz, kFdoaColour);
    drawEllipse(cr, q, [&](const EastNorth &m) { return inset.pixel(m); });
    const auto [cx, cy] = inset.pixel({0, 0});
    drawMarker(cr, d.fix->kind, cx, cy);
    // Drawn whether or not it widened the view; when it lies too far off, the clip hides it.
    if (const auto emitter = emitterOf(s)) {
        const auto [ex, ey] = inset.pixel(offsetMeters(d.fix->point, *emitter));
        drawMarker(cr, PlaceKind::emitter, ex, ey);
    }
    // A third of the box, in metres, is the target: 230 px at 0.5 px per metre gives 153, so a bar
    // of 100 m and 50 px.
    const double metres = roundLength(b.w / 3 / inset.pixelsPerMeter);
    drawScaleBar(cr, b.x + 10, b.y + b.h - 12, metres, metres * inset.pixelsPerMeter);
    setColour(cr, kInk);
    text(cr, d.fix->name + ", enlarged", b.x + 8, b.y + 16, Align::left, kInsetTitleFontSize);
    cairo_restore(cr);

    // Stroked after the restore, as the clip would cut away the outer half of the frame's line.
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    setColour(cr, kInk);
    cairo_set_line_width(cr, kFrameWidth);
    cairo_stroke(cr);
}

}  // namespace twostar::cli
