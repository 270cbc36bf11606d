/*
 * Builds the map's key in three steps that share one list of entries: legendEntries picks the rows
 * from what the content holds, legendSize measures the box they need, and drawLegend paints them
 * once a spot for that box is known. Measuring and painting rest on the same row height, padding
 * and font size, so a change to one has to be matched in the other.
 */
#include "map_legend.h"

#include <algorithm>
#include <numbers>

#include "map_draw.h"

namespace twostar::cli {

namespace {

constexpr double kRowHeight = 20, kPad = 10, kSampleWidth = 30;  // pixels

// sx is the left edge of the sample, cy the middle height of its row.
void drawSample(cairo_t *cr, const LegendEntry &e, double sx, double cy) {
    switch (e.sample) {
        case LegendEntry::marker: drawMarker(cr, e.kind, sx + kSampleWidth / 2, cy); break;
        case LegendEntry::ellipse:
            // Without a fresh path, cairo would join a leftover current point to the start of the
            // arc by a straight line.
            cairo_new_path(cr);
            cairo_save(cr);
            cairo_translate(cr, sx + kSampleWidth / 2, cy);
            // A unit circle scaled to half axes of 30 / 2 - 2 = 13 by 5 pixels. The scale is
            // undone before the stroke, so that the pen keeps an even width around the outline.
            cairo_scale(cr, kSampleWidth / 2 - 2, 5);
            cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
            cairo_restore(cr);
            fillAndStrokeEllipse(cr);
            break;
        case LegendEntry::circle:
            cairo_new_path(cr);
            cairo_arc(cr, sx + kSampleWidth / 2, cy, 7, 0, 2 * std::numbers::pi);
            strokeCepCircle(cr);
            break;
        case LegendEntry::areaEdge:
            cairo_move_to(cr, sx, cy);
            cairo_line_to(cr, sx + kSampleWidth, cy);
            strokeAreaEdge(cr);
            break;
        case LegendEntry::line:
        case LegendEntry::thinLine:
        case LegendEntry::dashedLine: {
            const bool dashed = e.sample == LegendEntry::dashedLine;
            setColour(cr, e.colour);
            cairo_set_line_width(cr, e.sample == LegendEntry::line ? kMainLineWidth : kSpreadLineWidth);
            cairo_move_to(cr, sx, cy);
            cairo_line_to(cr, sx + kSampleWidth, cy);
            dashed ? strokeDashed(cr, kSpreadDash) : cairo_stroke(cr);
            break;
        }
    }
}

}  // namespace

std::vector<LegendEntry> legendEntries(const MapContent &content, bool spreadShown, bool areaShown) {
    const Situation &s = *content.situation;
    std::vector<LegendEntry> entries;
    // A line without rows gets no entry; comparing addresses tells which of the two it is, for its
    // colour.
    for (const TracedLine *line : {&s.tdoa, &s.fdoa})
        if (line->rowCount > 0)
            entries.push_back({line->name + " (" + std::to_string(line->rowCount) + " rows)", LegendEntry::line,
                               line == &s.tdoa ? kTdoaColour : kFdoaColour, {}});
    // Colours go by index, as in drawMapOn, so that a row matches its measurement's lines.
    for (std::size_t i = 0; i < content.measurementLines.size(); ++i)
        entries.push_back({"measurement " + std::to_string(i + 1) + ": both its lines", LegendEntry::thinLine,
                           measurementColour(i), {}});
    if (spreadShown)
        entries.push_back({"one standard deviation either side", LegendEntry::dashedLine, kGrid, {}});
    if (areaShown) entries.push_back({"edge of the search area", LegendEntry::areaEdge, kInk, {}});
    if (std::any_of(s.places.begin(), s.places.end(), hasEllipse)) {
        entries.push_back({"1σ error ellipse", LegendEntry::ellipse, kEllipseColour, {}});
        entries.push_back({"CEP50: half the fixes inside", LegendEntry::circle, kEllipseColour, {}});
    }
    const struct {
        PlaceKind kind;
        const char *label;
    } kinds[] = {{PlaceKind::station, "stations"},
                 {PlaceKind::reference, "reference emitter"},
                 {PlaceKind::emitter, "true emitter"},
                 {PlaceKind::primaryFix, "primary fix"},
                 {PlaceKind::secondaryFix, "secondary fix"},
                 {PlaceKind::singleFix, "each measurement's own fix"}};
    // One row per kind however many places share it, in the order of the table and not of the
    // places.
    for (const auto &k : kinds)
        if (std::any_of(s.places.begin(), s.places.end(), [&](const Place &p) { return p.kind == k.kind; }))
            entries.push_back({k.label, LegendEntry::marker, {}, k.kind});
    return entries;
}

std::pair<double, double> legendSize(cairo_t *cr, const std::vector<LegendEntry> &entries) {
    cairo_set_font_size(cr, kLegendFontSize);
    double widest = 0;
    for (const LegendEntry &e : entries) widest = std::max(widest, textWidth(cr, e.label));
    // Three pads across: left, between sample and label, right. Five rows make 2 * 10 + 20 * 5 - 4
    // = 116 pixels of height.
    return {kPad * 3 + kSampleWidth + widest, kPad * 2 + kRowHeight * entries.size() - 4};
}

void drawLegend(cairo_t *cr, const Box &box, const std::vector<LegendEntry> &entries) {
    drawPaperBox(cr, box);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The first row's middle lies 10 + 7 = 17 pixels below the box's top, the second's at 37.
        const double cy = box.y + kPad + kRowHeight * i + 7, sx = box.x + kPad;
        drawSample(cr, entries[i], sx, cy);
        setColour(cr, kInk);
        text(cr, entries[i].label, sx + kSampleWidth + kPad, cy + 4.5, Align::left, kLegendFontSize);
    }
}

}  // namespace twostar::cli
