/*
 * Draws the map's text, markers, ellipses and boxes on a cairo context that all the functions
 * share. The context carries the current path, colour, line width, dash and font from one call to
 * the next, and most functions leave their settings behind, so each sets the colour and width it
 * needs. Shapes are built as a path, filled with the path preserved, then stroked, which clears
 * it. Text uses whatever font face the caller has selected.
 */
#include "map_draw.h"

#include "map_inset.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace twostar::cli {

namespace {

// The stroke comes second because half its width lies inside the path, where a later fill would
// cover it.
void fillAndOutline(cairo_t *cr, const Rgb &fill) {
    setColour(cr, fill);
    cairo_fill_preserve(cr);
    setColour(cr, kInk);
    cairo_set_line_width(cr, kMarkerOutlineWidth);
    cairo_stroke(cr);
}

// Only adds to the current path: anything already in it would be filled and stroked along with
// this outline.
void outlinePath(cairo_t *cr, const std::vector<EastNorth> &outline,
                 const std::function<Pixel(const EastNorth &)> &toPixel) {
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const auto [x, y] = toPixel(outline[i]);
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

}  // namespace

void setColour(cairo_t *cr, const Rgb &c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void strokeDashed(cairo_t *cr, const Dash &dash) {
    const double pattern[] = {dash.on, dash.off};
    cairo_set_dash(cr, pattern, 2, 0);
    cairo_stroke(cr);
    // The dash belongs to the context, so without this reset later strokes would come out dashed
    // as well.
    cairo_set_dash(cr, nullptr, 0, 0);
}

// y is the baseline, and x the left end, middle or right end of the text. With an advance of 40,
// centred text starts at x - 20 and right-aligned text at x - 40.
void text(cairo_t *cr, const std::string &s, double x, double y, Align align, double size) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    const double dx = align == Align::left ? 0 : align == Align::centre ? -e.x_advance / 2 : -e.x_advance;
    cairo_move_to(cr, x + dx, y);
    cairo_show_text(cr, s.c_str());
}

double textWidth(cairo_t *cr, const std::string &s) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    return e.x_advance;
}

void fittedText(cairo_t *cr, std::string s, double x, double y, double maxWidth, double size) {
    // Must come before any measuring, as textWidth uses the size currently set.
    cairo_set_font_size(cr, size);
    if (textWidth(cr, s) > maxWidth) {
        const std::string ellipsis = "…";
        // The ellipsis is measured with the text, so the result fits including it. If even the
        // ellipsis is too wide, s ends up empty and the ellipsis is drawn alone, past maxWidth.
        while (!s.empty() && textWidth(cr, s + ellipsis) > maxWidth) {
            // One whole UTF-8 character: its continuation bytes, then its first byte.
            while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
            // For a two-byte "é" the inner loop has dropped the second byte and this drops the
            // first, so no broken character remains.
            if (!s.empty()) s.pop_back();
        }
        s += ellipsis;
    }
    text(cr, s, x, y, Align::left, size);
}

void drawMarker(cairo_t *cr, PlaceKind kind, double x, double y) {
    // Drops any current point left by earlier text; cairo_arc would otherwise join it to the dot
    // with a line.
    cairo_new_path(cr);
    switch (kind) {
        case PlaceKind::station:
            // y grows downwards, so the corner at y - 7 is the top of the triangle.
            cairo_move_to(cr, x, y - 7);
            cairo_line_to(cr, x + 6, y + 4.5);
            cairo_line_to(cr, x - 6, y + 4.5);
            cairo_close_path(cr);
            fillAndOutline(cr, kStationColour);
            break;
        case PlaceKind::reference:
            cairo_rectangle(cr, x - 5, y - 5, 10, 10);
            fillAndOutline(cr, kReferenceColour);
            break;
        case PlaceKind::emitter:
            cairo_set_line_width(cr, kEmitterCrossWidth);
            setColour(cr, kInk);
            cairo_move_to(cr, x - 6, y - 6);
            cairo_line_to(cr, x + 6, y + 6);
            cairo_move_to(cr, x - 6, y + 6);
            cairo_line_to(cr, x + 6, y - 6);
            cairo_stroke(cr);
            break;
        case PlaceKind::singleFix:
            cairo_arc(cr, x, y, 3.5, 0, 2 * std::numbers::pi);
            fillAndOutline(cr, kSecondaryColour);
            break;
        case PlaceKind::primaryFix:
        case PlaceKind::secondaryFix:
            for (int k = 0; k < 10; ++k) {  // a five-pointed star
                // Even k are tips at radius 10, odd k notches at radius 4, 36° apart. k = 0 points
                // straight up, at (x, y - 10); k = 1 falls near (x + 2.4, y - 3.2).
                const double r = k % 2 ? 4 : 10, a = -std::numbers::pi / 2 + k * std::numbers::pi / 5;
                k == 0 ? cairo_move_to(cr, x + r * std::cos(a), y + r * std::sin(a))
                       : cairo_line_to(cr, x + r * std::cos(a), y + r * std::sin(a));
            }
            cairo_close_path(cr);
            fillAndOutline(cr, kind == PlaceKind::primaryFix ? kPrimaryColour : kSecondaryColour);
            break;
    }
}

void fillAndStrokeEllipse(cairo_t *cr) {
    setColour(cr, kEllipseColour, kEllipseFillAlpha);
    cairo_fill_preserve(cr);
    setColour(cr, kEllipseColour);
    cairo_set_line_width(cr, kEllipseLineWidth);
    cairo_stroke(cr);
}

void strokeCepCircle(cairo_t *cr) {
    setColour(cr, kEllipseColour);
    cairo_set_line_width(cr, kCepLineWidth);
    strokeDashed(cr, kDottedDash);
}

// The ellipse is stroked before the circle's path is begun, so the circle gets no fill and lies on
// top. The circle is an ellipse with equal axes, for which the orientation of 0 makes no
// difference.
void drawEllipse(cairo_t *cr, const FixQuality &q, const std::function<Pixel(const EastNorth &)> &toPixel) {
    outlinePath(cr, ellipseOutline(q.semiMajor, q.semiMinor, q.orientation), toPixel);
    fillAndStrokeEllipse(cr);
    outlinePath(cr, ellipseOutline(q.cep50, q.cep50, 0), toPixel);
    strokeCepCircle(cr);
}

void drawPaperBox(cairo_t *cr, const Box &box) {
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    setColour(cr, kPaper, kLegendPaperAlpha);
    cairo_fill_preserve(cr);
    setColour(cr, kShore);
    cairo_set_line_width(cr, kLegendFrameWidth);
    cairo_stroke(cr);
}

// (x, y) is the bar's lower left corner, with end ticks rising 4 pixels. The label states metres
// as given, so the caller must pass pixels that match.
void drawScaleBar(cairo_t *cr, double x, double y, double metres, double pixels) {
    setColour(cr, kInk);
    cairo_set_line_width(cr, kScaleBarWidth);
    cairo_move_to(cr, x, y - 4);
    cairo_line_to(cr, x, y);
    cairo_line_to(cr, x + pixels, y);
    cairo_line_to(cr, x + pixels, y - 4);
    cairo_stroke(cr);
    text(cr, lengthLabel(metres), x + pixels + 6, y + 1, Align::left, kScaleFontSize);
}

void strokeAreaEdge(cairo_t *cr) {
    setColour(cr, kInk, kSpreadAlpha);
    cairo_set_line_width(cr, kAreaEdgeWidth);
    strokeDashed(cr, kDottedDash);
}

}  // namespace twostar::cli
