/*
 * Draws the whole map page and encodes it as PNG, SVG or PDF. drawMap settles the extent, wraps
 * the title, fits the page around it and hands drawMapOn to the encoder as the painting step.
 * drawMapOn paints from the bottom up, so its order decides what covers what: base map, graticule,
 * lines, ellipses, markers, frame, then the boxes and the texts. Which spread lines and area edge
 * are visible is worked out while drawing and reused for the legend, so that the legend names what
 * is shown.
 */
#include "map_plot.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <cairo.h>

#include "fix_report.h"
#include "image_output.h"
#include "longitudes.h"
#include "map_draw.h"
#include "map_figures.h"
#include "map_inset.h"
#include "map_legend.h"
#include "output_file.h"

namespace twostar::cli {

namespace {

// A spread line nearer to its main line than this would vanish beneath the main line's stroke.
constexpr double kMinSpreadSeparation = kMainLineWidth;  // pixels

// Only adds the ring to the current path, so the caller chooses between painting ring by ring and
// gathering several rings into one shape.
void ringPath(cairo_t *cr, const Projection &p, const Ring &ring) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const double x = p.x(ring[i].lon), y = p.y(ring[i].lat);
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// Ring by ring and even-odd: at coarse resolutions a shoreline may cross itself
// (a narrow strait closing up), and the enclosed sea must stay sea.
void drawCoastlines(cairo_t *cr, const Projection &p, const Coastlines &coast) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_line_width(cr, kShoreLineWidth);
    // Land before lakes: a lake is painted in the sea's colour over the land already there.
    for (const auto *rings : {&coast.land, &coast.lakes}) {
        for (const Ring &ring : *rings) {
            ringPath(cr, p, ring);
            setColour(cr, rings == &coast.land ? kLand : kOcean);
            // The fill keeps the path for the shoreline's stroke, which then clears it for the
            // next ring.
            cairo_fill_preserve(cr);
            setColour(cr, kShore);
            cairo_stroke(cr);
        }
    }
    // Back to cairo's default rule, so that later fills on this context are not even-odd.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// Each country filled as land and outlined: its outline is its border and its shore.
void drawCountries(cairo_t *cr, const Projection &p, const BaseMap &base, bool filled) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_line_width(cr, kBorderLineWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const Shape &country : base.countries) {
        cairo_new_path(cr);
        // All of a country's rings form one path, so that under the even-odd rule a ring inside
        // another cuts a hole instead of being filled over.
        for (const Ring &ring : country.rings) ringPath(cr, p, ring);
        // Left unfilled, the country adds only its outline and the coastlines' land and lakes
        // below stay visible.
        if (filled) {
            setColour(cr, kLand);
            cairo_fill_preserve(cr);
        }
        setColour(cr, kBorder);
        cairo_stroke(cr);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// Runs outside the map's clip, since the labels stand beyond the frame; the lines themselves end
// at the frame.
void drawGraticule(cairo_t *cr, const Projection &p) {
    const double step = graticuleStep(p.box);
    cairo_set_line_width(cr, kGridLineWidth);
    // Starts at the first multiple of the step inside the map: from 23.3° with a step of 0.5°,
    // ceil(46.6) * 0.5 = 23.5°. The colour is set anew for each line because the label before it
    // switched to ink.
    for (double lon = std::ceil(p.box.lonMin / step) * step; lon <= p.box.lonMax; lon += step) {
        setColour(cr, kGrid, kGridAlpha);
        cairo_move_to(cr, p.x(lon), p.top);
        cairo_line_to(cr, p.x(lon), p.top + p.height());
        strokeDashed(cr, kGridDash);
        setColour(cr, kInk);
        text(cr, lonLabel(lon), p.x(lon), p.top + p.height() + 18, Align::centre, kAxisFontSize);
    }
    for (double lat = std::ceil(p.box.latMin / step) * step; lat <= p.box.latMax; lat += step) {
        setColour(cr, kGrid, kGridAlpha);
        cairo_move_to(cr, p.left, p.y(lat));
        cairo_line_to(cr, p.left + p.width(), p.y(lat));
        strokeDashed(cr, kGridDash);
        setColour(cr, kInk);
        text(cr, latLabel(lat), p.left - 6, p.y(lat) + 4, Align::right, kAxisFontSize);
    }
}

// The branches are gathered into one path and stroked once, so a half-transparent spread line does
// not darken where its branches overlap.
void drawLine(cairo_t *cr, const Projection &p, const TracedLine &line, const Rgb &colour, double width,
              bool dashed) {
    for (const Branch &branch : line.branches) {
        for (std::size_t i = 0; i < branch.size(); ++i) {
            const double x = p.x(branch[i].lon), y = p.y(branch[i].lat);
            i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
        }
        // A branch of one point has no length to stroke; the zero-length segment makes the round
        // cap show it as a dot.
        if (branch.size() == 1) cairo_rel_line_to(cr, 0, 0);
    }
    setColour(cr, colour, dashed ? kSpreadAlpha : 1);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    dashed ? strokeDashed(cr, kSpreadDash) : cairo_stroke(cr);
}

// Whether a spread line stands apart from its line somewhere on the map; one
// that stays within the line's own width is left out, legend entry and all.
bool standsApart(const TracedLine &spread, const TracedLine &line, const Projection &p) {
    // Latitudes are matched as exact doubles, which works only while both lines are swept over
    // identical steps. A latitude may hold several longitudes, where the line crosses it more than
    // once.
    std::map<double, std::vector<double>> lonsByLat;  // both sweeps step through the same latitudes
    for (const Branch &b : line.branches)
        for (const LonLat &q : b) lonsByLat[q.lat].push_back(q.lon);
    for (const Branch &b : spread.branches)
        for (const LonLat &q : b) {
            const auto row = lonsByLat.find(q.lat);
            // With no point of the main line at this latitude there is nothing to measure against,
            // so the point does not count as apart.
            if (row == lonsByLat.end()) continue;
            double nearest = INFINITY;
            // The gap is measured along the latitude only, to the nearest crossing: 0.04° at 50
            // pixels per degree is 2 pixels. One point far enough away is enough to keep the
            // spread line.
            for (double lon : row->second) nearest = std::min(nearest, std::fabs(lon - q.lon) * p.xScale);
            if (nearest >= kMinSpreadSeparation) return true;
        }
    return false;
}

// The pointers refer to elements of spread, which has to outlive them.
std::vector<const TracedLine *> visibleSpread(const std::vector<TracedLine> &spread, const TracedLine &line,
                                              const Projection &p) {
    std::vector<const TracedLine *> visible;
    for (const TracedLine &s : spread)
        if (standsApart(s, line, p)) visible.push_back(&s);
    return visible;
}

// The rectangle starts at the north-west corner, because pixels count downwards while latitudes
// count upwards.
void areaPath(cairo_t *cr, const Projection &p, const SearchArea &a) {
    cairo_rectangle(cr, p.x(a.lonMin), p.y(a.latMax), (a.lonMax - a.lonMin) * p.xScale, (a.latMax - a.latMin) * p.yScale);
}

// Names the first place of each kind, or "none"; a place whose whereabouts are known but have no
// country is given as at sea.
std::string fixSummary(const Situation &s) {
    auto describe = [&](PlaceKind kind) -> std::string {
        const auto place = std::find_if(s.places.begin(), s.places.end(), [&](const Place &p) { return p.kind == kind; });
        if (place == s.places.end()) return "none";
        GeoPoint point = place->point;  // in the map's frame, named as everywhere else
        // A fix drawn at 185° on a map across the date line is written as -175°.
        point.lon = lonNear(point.lon, 0);
        if (!place->whereabouts) return latLonText(point);
        const Whereabouts &w = *place->whereabouts;
        return latLonText(point) + " (" + (w.country.empty() ? "at sea" : w.country) + ")";
    };
    return "primary fix " + describe(PlaceKind::primaryFix) + "   ·   secondary fix " +
           describe(PlaceKind::secondaryFix);
}

void drawMapOn(cairo_t *cr, const MapContent &content, const Projection &p, const std::vector<std::string> &title) {
    const Situation &s = *content.situation;
    setColour(cr, kPaper);
    cairo_paint(cr);
    // Chosen before any text is measured or drawn: the box sizes below depend on the font in
    // force.
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    // A cairo clip can only shrink, so it is set between save and restore; the restore lets the
    // labels outside the frame be drawn.
    cairo_save(cr);
    cairo_rectangle(cr, p.left, p.top, p.width(), p.height());
    cairo_clip(cr);
    setColour(cr, kOcean);
    cairo_paint(cr);
    if (content.coastlines) drawCoastlines(cr, p, *content.coastlines);
    // Countries are filled only where the shores do not come from the coastlines; otherwise the
    // fill would cover the lakes drawn just before.
    if (content.baseMap) drawCountries(cr, p, *content.baseMap, !content.shoresFromGshhs);
    cairo_restore(cr);

    drawGraticule(cr, p);

    cairo_save(cr);
    cairo_rectangle(cr, p.left, p.top, p.width(), p.height());
    cairo_clip(cr);
    const auto tdoaSpread = visibleSpread(content.tdoaSpread, s.tdoa, p);
    const auto fdoaSpread = visibleSpread(content.fdoaSpread, s.fdoa, p);
    for (const TracedLine *line : tdoaSpread) drawLine(cr, p, *line, kTdoaColour, kSpreadLineWidth, true);
    for (const TracedLine *line : fdoaSpread) drawLine(cr, p, *line, kFdoaColour, kSpreadLineWidth, true);
    // Kept for the legend as well, so that the edge and its entry appear together or not at all.
    const bool areaShown = areaEdgeShown(p, s.area);
    if (areaShown) {
        areaPath(cr, p, s.area);
        strokeAreaEdge(cr);
    }
    // Both lines of a measurement share one colour, by its index. They come before the main lines,
    // which therefore lie on top.
    for (std::size_t i = 0; i < content.measurementLines.size(); ++i)
        for (const TracedLine *line : {&content.measurementLines[i].first, &content.measurementLines[i].second})
            drawLine(cr, p, *line, measurementColour(i), kSpreadLineWidth, false);
    drawLine(cr, p, s.tdoa, kTdoaColour, kMainLineWidth, false);
    drawLine(cr, p, s.fdoa, kFdoaColour, kMainLineWidth, false);
    // Ellipses go under every marker, so that a fix's own mark stays visible at its centre.
    for (const Place &place : s.places)
        if (hasEllipse(place)) drawEllipse(cr, *place.quality, mapPixels(p, place.point));
    // The true emitter last: it would hide under the star of a good fix.
    for (const Place &place : s.places)
        if (place.kind != PlaceKind::emitter) drawMarker(cr, place.kind, p.x(place.point.lon), p.y(place.point.lat));
    for (const Place &place : s.places)
        if (place.kind == PlaceKind::emitter) drawMarker(cr, place.kind, p.x(place.point.lon), p.y(place.point.lat));
    cairo_restore(cr);

    // Stroked after the clip is lifted, since half of the frame's width falls outside the map
    // rectangle.
    cairo_rectangle(cr, p.left, p.top, p.width(), p.height());
    setColour(cr, kInk);
    cairo_set_line_width(cr, kFrameWidth);
    cairo_stroke(cr);
    const std::vector<const FixDetail *> enlarged = tooSmallForTheMap(p, content);
    // An enlarged fix with a spread calls for the legend's entry even when no spread line stands
    // apart on the map itself.
    const bool enlargedSpread = std::any_of(enlarged.begin(), enlarged.end(), [](const FixDetail *d) {
        return d->tdoaSpreadMeters > 0 || d->fdoaSpreadHertz > 0;
    });
    const bool spreadShown = !tdoaSpread.empty() || !fdoaSpread.empty() || enlargedSpread;
    const std::vector<LegendEntry> entries = legendEntries(content, spreadShown, areaShown);
    const std::vector<FiguresLine> figures = figuresLines(s);
    const ScaleBar scale = scaleBarOf(p);
    // Every box is measured before any is placed, because they compete for the same spots. The
    // entries, figures and scale measured here have to be the ones drawn below, or the contents
    // would not fit their boxes.
    BoxSizes sizes;
    std::tie(sizes.legendW, sizes.legendH) = legendSize(cr, entries);
    std::tie(sizes.figuresW, sizes.figuresH) = figuresSize(cr, figures);
    std::tie(sizes.scaleW, sizes.scaleH) = scaleBarSize(cr, scale);
    const MapBoxes boxes = layoutBoxes(p, s, sizes, enlarged);
    // A box without a value found no free spot and is skipped; the rest of the map is drawn all
    // the same.
    if (boxes.legend) drawLegend(cr, *boxes.legend, entries);
    for (const InsetPlace &place : boxes.insets) drawInset(cr, insetAt(place, s), p, s);
    if (boxes.figures) drawFigures(cr, *boxes.figures, figures);
    if (boxes.scaleBar) drawScaleBarBox(cr, *boxes.scaleBar, scale);

    setColour(cr, kInk);
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    // Baselines at 26, 48, 70 pixels and so on; pageFor was given the number of lines, so that the
    // map starts below them.
    for (std::size_t i = 0; i < title.size(); ++i)
        text(cr, title[i], p.left, 26 + kTitleLineHeight * i, Align::left, kTitleFontSize);
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    fittedText(cr, fixSummary(s), p.left, p.top - 14, p.width(), kSummaryFontSize);
    setColour(cr, kGrid);
    // At 32 pixels below the frame the credit clears the longitude labels, whose baseline is at
    // 18.
    text(cr, creditText(content), p.left + p.width(), p.top + p.height() + 32, Align::right, kCreditFontSize);
}

}  // namespace

// An unrecognised extension gives nothing rather than a default format, which leaves the caller to
// deal with it.
std::optional<ImageFormat> imageFormatOf(const std::string &path) {
    const std::string extension = extensionOf(path);
    if (extension == ".png") return ImageFormat::png;
    if (extension == ".svg") return ImageFormat::svg;
    if (extension == ".pdf") return ImageFormat::pdf;
    return std::nullopt;
}

// Text can only be measured through a cairo context, and the page does not exist yet because its
// layout depends on the number of lines; a surface of one pixel stands in. Face, weight and size
// have to match the title's drawing in drawMapOn, or the wrapping would be off.
std::vector<std::string> titleLines(const MapContent &content, double width) {
    cairo_surface_t *scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t *cr = cairo_create(scratch);
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, kTitleFontSize);
    const std::string &title = content.situation->title;
    std::vector<std::string> lines =
        wrapWords(title.empty() ? "twostar" : title, width, [&](const std::string &s) { return textWidth(cr, s); });
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return lines;
}

std::string drawMap(const MapContent &content, ImageFormat format, const ImageSettings &settings) {
    const LonLatBox box = extentOf(content);
    // Wrapped to the map's width, which the lines' room above it narrows in turn: once more then.
    std::vector<std::string> title = titleLines(content, pageFor(box, settings.size, 1).projection.width());
    // If the first pass gave two lines, the map has 22 pixels less height and may come out
    // narrower, so the title is wrapped again to that width.
    title = titleLines(content, pageFor(box, settings.size, static_cast<int>(title.size())).projection.width());
    // Laid out with the final count, so that the room above the map matches the lines drawn.
    const Page page = pageFor(box, settings.size, static_cast<int>(title.size()));
    const Projection &p = page.projection;
    // The layout stays in screen pixels at any resolution: twice kScreenDpi gives a zoom of 2 and
    // leaves positions and font sizes as they are.
    const double width = page.width, height = page.height, zoom = settings.dpi / kScreenDpi;
    // The lambda holds content, p and title by reference, so it has to run before drawMap returns.
    return encodeImage(
        format, width, height, [&](cairo_t *cr) { drawMapOn(cr, content, p, title); }, "the map", zoom);
}

}  // namespace twostar::cli
