/*
 * Lays out and draws two boxes over the map: the figures of the fixes and the scale bar. Both go
 * in steps: work out the content, measure it for the box's size, then draw it into a box the
 * caller has placed. Measuring and drawing have to agree on font, size and padding, or the text
 * would no longer fit its box.
 */
#include "map_figures.h"

#include <algorithm>
#include <numbers>

#include "fix_report.h"
#include "longitudes.h"
#include "map_draw.h"
#include "map_inset.h"

namespace twostar::cli {

namespace {

constexpr double kPad = 8, kLineHeight = 16;  // pixels
constexpr double kScaleShare = 0.2;           // of the map's width: the scale bar's length, about

}  // namespace

// Each fix gives a heading, followed by its whereabouts and its ellipse where it has them. Without
// any fix the list is empty, and figuresSize then returns a size of zero.
std::vector<FiguresLine> figuresLines(const Situation &s) {
    std::vector<FiguresLine> lines;
    for (const Place &place : s.places) {
        if (!isFix(place.kind)) continue;
        const GeoPoint point = {lonNear(place.point.lon, 0), place.point.lat, place.point.height};
        lines.push_back({place.name + "  " + latLonText(point), true});
        if (place.whereabouts) {
            const Whereabouts &w = *place.whereabouts;
            lines.push_back({(w.country.empty() ? std::string("at sea") : w.country) + ", " +
                                 distanceText(w.nearestMeters) + " from " + w.nearest.name,
                             false});
        }
        if (hasEllipse(place)) {
            const FixQuality &q = *place.quality;
            lines.push_back({"1σ ellipse " + distanceText(q.semiMajor) + " × " + distanceText(q.semiMinor), false});
            lines.push_back({format("major axis %.1f° from north", q.orientation), false});
            lines.push_back({"CEP50 " + distanceText(q.cep50) + format("; confidence %.1f%%", kOneSigmaConfidence * 100),
                             false});
        }
    }
    return lines;
}

std::pair<double, double> figuresSize(cairo_t *cr, const std::vector<FiguresLine> &lines) {
    if (lines.empty()) return {0, 0};
    double widest = 0;
    for (const FiguresLine &line : lines) {
        // Each line is measured in the weight it will be drawn in, since bold and normal text
        // differ in width.
        cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                               line.heading ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, kLegendFontSize);
        widest = std::max(widest, textWidth(cr, line.text));
    }
    // The font face stays set on the context, so a bold last line would otherwise carry over into
    // later text.
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // Three lines give 16 * 3 + 16 - 4 = 60 pixels. drawFigures puts the third baseline at 8 + 11
    // + 32 = 51, which leaves 9 below it.
    return {widest + 2 * kPad, kLineHeight * lines.size() + 2 * kPad - 4};
}

void drawFigures(cairo_t *cr, const Box &box, const std::vector<FiguresLine> &lines) {
    drawPaperBox(cr, box);
    setColour(cr, kInk);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                               lines[i].heading ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        text(cr, lines[i].text, box.x + kPad, box.y + kPad + 11 + kLineHeight * i, Align::left, kLegendFontSize);
    }
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

// Pixels per metre east vary with latitude, so the bar holds for the middle of the map. At 1000
// pixels wide and 0.01 pixels per metre, the length before rounding is 0.2 * 1000 / 0.01 = 20000
// metres.
ScaleBar scaleBarOf(const Projection &p) {
    const GeoPoint middle = {0, (p.box.latMin + p.box.latMax) / 2, 0};
    const double pixelsPerMeter = p.xScale / degreeLengthsAt(middle).lonMeters;
    const double metres = roundLength(kScaleShare * p.width() / pixelsPerMeter);
    // The pixels come from the rounded metres, so the bar's length matches its label.
    return {metres, metres * pixelsPerMeter};
}

std::pair<double, double> scaleBarSize(cairo_t *cr, const ScaleBar &bar) {
    cairo_set_font_size(cr, kScaleFontSize);
    // Of the 24 pixels of padding, 8 lie left of the bar and 6 before the label, leaving 10 at the
    // right.
    return {bar.pixels + textWidth(cr, lengthLabel(bar.metres)) + 3 * kPad, 28};
}

void drawScaleBarBox(cairo_t *cr, const Box &box, const ScaleBar &bar) {
    drawPaperBox(cr, box);
    drawScaleBar(cr, box.x + kPad, box.y + box.h - 9, bar.metres, bar.pixels);
}

}  // namespace twostar::cli
