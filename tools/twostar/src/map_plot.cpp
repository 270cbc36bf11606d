#include "map_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include "failures.h"
#include "fix_report.h"

namespace twostar::cli {

namespace {

struct Rgb {
    double r, g, b;
};

constexpr Rgb kOcean = {0.86, 0.92, 0.97};
constexpr Rgb kLand = {0.96, 0.95, 0.91};
constexpr Rgb kShore = {0.55, 0.57, 0.55};
constexpr Rgb kGrid = {0.45, 0.50, 0.58};
constexpr Rgb kInk = {0.12, 0.12, 0.14};
constexpr Rgb kTdoaColour = {0.84, 0.15, 0.16};
constexpr Rgb kFdoaColour = {0.12, 0.47, 0.71};
constexpr Rgb kReferenceColour = {0.17, 0.63, 0.17};
constexpr Rgb kPrimaryColour = {0.95, 0.75, 0.05};
constexpr Rgb kSecondaryColour = {0.58, 0.40, 0.74};

constexpr double kMaxMapWidth = 1000, kMaxMapHeight = 760;  // pixels (points in SVG and PDF)
constexpr double kMarginLeft = 56, kMarginRight = 36, kMarginTop = 62, kMarginBottom = 36;
constexpr double kExtentMargin = 0.08;     // of the span, each side
constexpr double kMinExtentMargin = 1.0;   // degrees
constexpr double kMinAspect = 0.8, kMaxAspect = 2.2;  // map width over height, before the margins
constexpr double kMaxMapLat = 85;          // degrees; nearer the poles the stretched plate carree is useless
constexpr double kGraticuleSteps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 20, 30};  // degrees
constexpr int kMaxGraticuleLines = 9;
constexpr double kMainLineWidth = 3, kSpreadLineWidth = 1.4;  // pixels
constexpr double kMinSpreadSeparation = kMainLineWidth;       // pixels

// Plate carree stretched by the cosine of the middle latitude, so that shapes
// near the middle of a regional map keep their proportions.
struct Projection {
    LonLatBox box;
    double xScale, yScale;  // pixels per degree
    double left, top;       // pixels
    double x(double lon) const { return left + (lon - box.lonMin) * xScale; }
    double y(double lat) const { return top + (box.latMax - lat) * yScale; }
    double width() const { return (box.lonMax - box.lonMin) * xScale; }
    double height() const { return (box.latMax - box.latMin) * yScale; }
};

Projection projectionFor(const LonLatBox &box) {
    const double midLat = (box.latMin + box.latMax) / 2;
    const double stretch = std::cos(midLat * std::numbers::pi / 180);
    const double lonSpan = (box.lonMax - box.lonMin) * stretch, latSpan = box.latMax - box.latMin;
    const double scale = std::min(kMaxMapWidth / lonSpan, kMaxMapHeight / latSpan);
    return {box, scale * stretch, scale, kMarginLeft, kMarginTop};
}

void setColour(cairo_t *cr, const Rgb &c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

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
    cairo_set_line_width(cr, 0.7);
    for (const auto *rings : {&coast.land, &coast.lakes}) {
        for (const Ring &ring : *rings) {
            ringPath(cr, p, ring);
            setColour(cr, rings == &coast.land ? kLand : kOcean);
            cairo_fill_preserve(cr);
            setColour(cr, kShore);
            cairo_stroke(cr);
        }
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

double graticuleStep(const LonLatBox &box) {
    const double span = std::max(box.lonMax - box.lonMin, box.latMax - box.latMin);
    for (double step : kGraticuleSteps)
        if (span / step <= kMaxGraticuleLines) return step;
    return std::end(kGraticuleSteps)[-1];
}

std::string degreeLabel(double value, char positive, char negative) {
    char text[32];
    const double rounded = std::round(value * 10) / 10;
    const bool whole = rounded == std::round(rounded);
    if (rounded == 0) return "0°";
    std::snprintf(text, sizeof text, whole ? "%.0f°%c" : "%.1f°%c", std::fabs(rounded),
                  rounded > 0 ? positive : negative);
    return text;
}

std::string lonLabel(double lon) {
    const double wrapped = lon > 180 ? lon - 360 : lon;
    return degreeLabel(wrapped, 'E', 'W');
}

enum class Align { left, centre, right };

void text(cairo_t *cr, const std::string &s, double x, double y, Align align, double size) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    const double dx = align == Align::left ? 0 : align == Align::centre ? -e.x_advance / 2 : -e.x_advance;
    cairo_move_to(cr, x + dx, y);
    cairo_show_text(cr, s.c_str());
}

// Shortened with an ellipsis where it would run past maxWidth.
void fittedText(cairo_t *cr, std::string s, double x, double y, double maxWidth, double size) {
    cairo_set_font_size(cr, size);
    auto width = [&](const std::string &t) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, t.c_str(), &e);
        return e.x_advance;
    };
    if (width(s) > maxWidth) {
        const std::string ellipsis = "…";
        while (!s.empty() && width(s + ellipsis) > maxWidth) {
            // One whole UTF-8 character: its continuation bytes, then its first byte.
            while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
            if (!s.empty()) s.pop_back();
        }
        s += ellipsis;
    }
    text(cr, s, x, y, Align::left, size);
}

void drawGraticule(cairo_t *cr, const Projection &p) {
    const double step = graticuleStep(p.box);
    cairo_set_line_width(cr, 0.6);
    const double dash[] = {3, 3};
    for (double lon = std::ceil(p.box.lonMin / step) * step; lon <= p.box.lonMax; lon += step) {
        cairo_set_dash(cr, dash, 2, 0);
        setColour(cr, kGrid, 0.6);
        cairo_move_to(cr, p.x(lon), p.top);
        cairo_line_to(cr, p.x(lon), p.top + p.height());
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        setColour(cr, kInk);
        text(cr, lonLabel(lon), p.x(lon), p.top + p.height() + 18, Align::centre, 12);
    }
    for (double lat = std::ceil(p.box.latMin / step) * step; lat <= p.box.latMax; lat += step) {
        cairo_set_dash(cr, dash, 2, 0);
        setColour(cr, kGrid, 0.6);
        cairo_move_to(cr, p.left, p.y(lat));
        cairo_line_to(cr, p.left + p.width(), p.y(lat));
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        setColour(cr, kInk);
        text(cr, degreeLabel(lat, 'N', 'S'), p.left - 6, p.y(lat) + 4, Align::right, 12);
    }
}

void drawLine(cairo_t *cr, const Projection &p, const TracedLine &line, const Rgb &colour, double width,
              bool dashed) {
    for (const Branch &branch : line.branches) {
        for (std::size_t i = 0; i < branch.size(); ++i) {
            const double x = p.x(branch[i].lon), y = p.y(branch[i].lat);
            i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
        }
        if (branch.size() == 1) cairo_rel_line_to(cr, 0, 0);
    }
    const double dash[] = {6, 4};
    cairo_set_dash(cr, dash, dashed ? 2 : 0, 0);
    setColour(cr, colour, dashed ? 0.7 : 1);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

// Whether a spread line stands apart from its line somewhere on the map; one
// that stays within the line's own width is left out, legend entry and all.
bool standsApart(const TracedLine &spread, const TracedLine &line, const Projection &p) {
    std::map<double, std::vector<double>> lonsByLat;  // both sweeps step through the same latitudes
    for (const Branch &b : line.branches)
        for (const LonLat &q : b) lonsByLat[q.lat].push_back(q.lon);
    for (const Branch &b : spread.branches)
        for (const LonLat &q : b) {
            const auto row = lonsByLat.find(q.lat);
            if (row == lonsByLat.end()) continue;
            double nearest = INFINITY;
            for (double lon : row->second) nearest = std::min(nearest, std::fabs(lon - q.lon) * p.xScale);
            if (nearest >= kMinSpreadSeparation) return true;
        }
    return false;
}

std::vector<const TracedLine *> visibleSpread(const std::vector<TracedLine> &spread, const TracedLine &line,
                                              const Projection &p) {
    std::vector<const TracedLine *> visible;
    for (const TracedLine &s : spread)
        if (standsApart(s, line, p)) visible.push_back(&s);
    return visible;
}

void fillAndOutline(cairo_t *cr, const Rgb &fill) {
    setColour(cr, fill);
    cairo_fill_preserve(cr);
    setColour(cr, kInk);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

void drawMarker(cairo_t *cr, PlaceKind kind, double x, double y) {
    cairo_new_path(cr);
    switch (kind) {
        case PlaceKind::station:
            cairo_move_to(cr, x, y - 7);
            cairo_line_to(cr, x + 6, y + 4.5);
            cairo_line_to(cr, x - 6, y + 4.5);
            cairo_close_path(cr);
            fillAndOutline(cr, {1, 1, 1});
            break;
        case PlaceKind::reference:
            cairo_rectangle(cr, x - 5, y - 5, 10, 10);
            fillAndOutline(cr, kReferenceColour);
            break;
        case PlaceKind::emitter:
            cairo_set_line_width(cr, 2.2);
            setColour(cr, kInk);
            cairo_move_to(cr, x - 6, y - 6);
            cairo_line_to(cr, x + 6, y + 6);
            cairo_move_to(cr, x - 6, y + 6);
            cairo_line_to(cr, x + 6, y - 6);
            cairo_stroke(cr);
            break;
        case PlaceKind::primaryFix:
        case PlaceKind::secondaryFix:
            for (int k = 0; k < 10; ++k) {  // a five-pointed star
                const double r = k % 2 ? 4 : 10, a = -std::numbers::pi / 2 + k * std::numbers::pi / 5;
                k == 0 ? cairo_move_to(cr, x + r * std::cos(a), y + r * std::sin(a))
                       : cairo_line_to(cr, x + r * std::cos(a), y + r * std::sin(a));
            }
            cairo_close_path(cr);
            fillAndOutline(cr, kind == PlaceKind::primaryFix ? kPrimaryColour : kSecondaryColour);
            break;
    }
}

struct LegendEntry {
    std::string label;
    enum { line, dashedLine, areaEdge, marker } sample;
    Rgb colour;
    PlaceKind kind;
};

// Whether an edge of the search area runs through the map, where the lines stop.
bool areaEdgeShown(const Projection &p, const SearchArea &a) {
    const LonLatBox &b = p.box;
    return a.lonMin > b.lonMin || a.lonMax < b.lonMax || a.latMin > b.latMin || a.latMax < b.latMax;
}

void areaPath(cairo_t *cr, const Projection &p, const SearchArea &a) {
    cairo_rectangle(cr, p.x(a.lonMin), p.y(a.latMax), (a.lonMax - a.lonMin) * p.xScale, (a.latMax - a.latMin) * p.yScale);
}

void strokeAreaEdge(cairo_t *cr) {
    const double dash[] = {2, 3};
    cairo_set_dash(cr, dash, 2, 0);
    setColour(cr, kInk, 0.7);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

std::vector<LegendEntry> legendEntries(const MapContent &content, bool spreadShown, bool areaShown) {
    const Situation &s = *content.situation;
    std::vector<LegendEntry> entries = {
        {s.tdoa.name + " (" + std::to_string(s.tdoa.rowCount) + " rows)", LegendEntry::line, kTdoaColour, {}},
        {s.fdoa.name + " (" + std::to_string(s.fdoa.rowCount) + " rows)", LegendEntry::line, kFdoaColour, {}}};
    if (spreadShown)
        entries.push_back({"one standard deviation either side", LegendEntry::dashedLine, kGrid, {}});
    if (areaShown) entries.push_back({"edge of the search area", LegendEntry::areaEdge, kInk, {}});
    const struct {
        PlaceKind kind;
        const char *label;
    } kinds[] = {{PlaceKind::station, "stations"},
                 {PlaceKind::reference, "reference emitter"},
                 {PlaceKind::emitter, "true emitter"},
                 {PlaceKind::primaryFix, "primary fix"},
                 {PlaceKind::secondaryFix, "secondary fix"}};
    for (const auto &k : kinds)
        if (std::any_of(s.places.begin(), s.places.end(), [&](const Place &p) { return p.kind == k.kind; }))
            entries.push_back({k.label, LegendEntry::marker, {}, k.kind});
    return entries;
}

// The map corner whose legend box would hide the fewest line points.
std::pair<double, double> legendCorner(const Projection &p, const Situation &s, double w, double h) {
    const double inset = 10;
    const std::pair<double, double> corners[] = {{p.left + p.width() - w - inset, p.top + inset},
                                                 {p.left + inset, p.top + inset},
                                                 {p.left + p.width() - w - inset, p.top + p.height() - h - inset},
                                                 {p.left + inset, p.top + p.height() - h - inset}};
    auto hidden = [&](const std::pair<double, double> &c) {
        int count = 0;
        for (const TracedLine *line : {&s.tdoa, &s.fdoa})
            for (const Branch &b : line->branches)
                for (const LonLat &q : b) {
                    const double x = p.x(q.lon), y = p.y(q.lat);
                    count += x >= c.first && x <= c.first + w && y >= c.second && y <= c.second + h;
                }
        for (const Place &place : s.places) {
            const double x = p.x(place.point.lon), y = p.y(place.point.lat);
            count += 50 * (x >= c.first && x <= c.first + w && y >= c.second && y <= c.second + h);
        }
        return count;
    };
    return *std::min_element(std::begin(corners), std::end(corners),
                             [&](const auto &a, const auto &b) { return hidden(a) < hidden(b); });
}

void drawLegend(cairo_t *cr, const Projection &p, const MapContent &content, bool spreadShown) {
    const bool areaShown = areaEdgeShown(p, content.situation->area);
    const std::vector<LegendEntry> entries = legendEntries(content, spreadShown, areaShown);
    const double rowHeight = 20, pad = 10, sampleWidth = 30, fontSize = 12.5;
    cairo_set_font_size(cr, fontSize);
    double textWidth = 0;
    for (const LegendEntry &e : entries) {
        cairo_text_extents_t ext;
        cairo_text_extents(cr, e.label.c_str(), &ext);
        textWidth = std::max(textWidth, ext.x_advance);
    }
    const double w = pad * 3 + sampleWidth + textWidth, h = pad * 2 + rowHeight * entries.size() - 4;
    const auto [x0, y0] = legendCorner(p, *content.situation, w, h);
    cairo_rectangle(cr, x0, y0, w, h);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.88);
    cairo_fill_preserve(cr);
    setColour(cr, kShore);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LegendEntry &e = entries[i];
        const double cy = y0 + pad + rowHeight * i + 7, sx = x0 + pad;
        if (e.sample == LegendEntry::marker) {
            drawMarker(cr, e.kind, sx + sampleWidth / 2, cy);
        } else if (e.sample == LegendEntry::areaEdge) {
            cairo_move_to(cr, sx, cy);
            cairo_line_to(cr, sx + sampleWidth, cy);
            strokeAreaEdge(cr);
        } else {
            const double dash[] = {6, 4};
            cairo_set_dash(cr, dash, e.sample == LegendEntry::dashedLine ? 2 : 0, 0);
            setColour(cr, e.colour);
            cairo_set_line_width(cr, e.sample == LegendEntry::dashedLine ? kSpreadLineWidth : kMainLineWidth);
            cairo_move_to(cr, sx, cy);
            cairo_line_to(cr, sx + sampleWidth, cy);
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0);
        }
        setColour(cr, kInk);
        text(cr, e.label, sx + sampleWidth + pad, cy + 4.5, Align::left, fontSize);
    }
}

std::string fixSummary(const Situation &s) {
    auto describe = [&](PlaceKind kind) -> std::string {
        const auto place = std::find_if(s.places.begin(), s.places.end(), [&](const Place &p) { return p.kind == kind; });
        return place == s.places.end() ? "none" : latLonText(place->point);
    };
    return "primary fix " + describe(PlaceKind::primaryFix) + "   ·   secondary fix " +
           describe(PlaceKind::secondaryFix);
}

void drawMapOn(cairo_t *cr, const MapContent &content, const Projection &p) {
    const Situation &s = *content.situation;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    cairo_save(cr);
    cairo_rectangle(cr, p.left, p.top, p.width(), p.height());
    cairo_clip(cr);
    setColour(cr, kOcean);
    cairo_paint(cr);
    if (content.coastlines) drawCoastlines(cr, p, *content.coastlines);
    cairo_restore(cr);

    drawGraticule(cr, p);

    cairo_save(cr);
    cairo_rectangle(cr, p.left, p.top, p.width(), p.height());
    cairo_clip(cr);
    const auto tdoaSpread = visibleSpread(content.tdoaSpread, s.tdoa, p);
    const auto fdoaSpread = visibleSpread(content.fdoaSpread, s.fdoa, p);
    for (const TracedLine *line : tdoaSpread) drawLine(cr, p, *line, kTdoaColour, kSpreadLineWidth, true);
    for (const TracedLine *line : fdoaSpread) drawLine(cr, p, *line, kFdoaColour, kSpreadLineWidth, true);
    if (areaEdgeShown(p, s.area)) {
        areaPath(cr, p, s.area);
        strokeAreaEdge(cr);
    }
    drawLine(cr, p, s.tdoa, kTdoaColour, kMainLineWidth, false);
    drawLine(cr, p, s.fdoa, kFdoaColour, kMainLineWidth, false);
    // The true emitter last: it would hide under the star of a good fix.
    for (const Place &place : s.places)
        if (place.kind != PlaceKind::emitter) drawMarker(cr, place.kind, p.x(place.point.lon), p.y(place.point.lat));
    for (const Place &place : s.places)
        if (place.kind == PlaceKind::emitter) drawMarker(cr, place.kind, p.x(place.point.lon), p.y(place.point.lat));
    cairo_restore(cr);

    cairo_rectangle(cr, p.left, p.top, p.width(), p.height());
    setColour(cr, kInk);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    drawLegend(cr, p, content, !tdoaSpread.empty() || !fdoaSpread.empty());

    setColour(cr, kInk);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    fittedText(cr, s.title.empty() ? "twostar" : s.title, p.left, 26, p.width(), 17);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    text(cr, fixSummary(s), p.left, 48, Align::left, 13);
}

cairo_status_t appendTo(void *closure, const unsigned char *data, unsigned int length) {
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::optional<ImageFormat> imageFormatOf(const std::string &path) {
    auto endsWith = [&](const char *suffix) {
        const std::string s(suffix);
        if (path.size() < s.size()) return false;
        return std::equal(s.rbegin(), s.rend(), path.rbegin(),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    };
    if (endsWith(".png")) return ImageFormat::png;
    if (endsWith(".svg")) return ImageFormat::svg;
    if (endsWith(".pdf")) return ImageFormat::pdf;
    return std::nullopt;
}

LonLatBox mapExtent(const Situation &s) {
    LonLatBox box = {INFINITY, -INFINITY, INFINITY, -INFINITY};
    auto include = [&](double lon, double lat) {
        box = {std::min(box.lonMin, lon), std::max(box.lonMax, lon), std::min(box.latMin, lat),
               std::max(box.latMax, lat)};
    };
    for (const TracedLine *line : {&s.tdoa, &s.fdoa})
        for (const Branch &b : line->branches)
            for (const LonLat &p : b) include(p.lon, p.lat);
    for (const Place &place : s.places) include(place.point.lon, place.point.lat);
    const double lonMargin = std::max(kMinExtentMargin, kExtentMargin * (box.lonMax - box.lonMin));
    const double latMargin = std::max(kMinExtentMargin, kExtentMargin * (box.latMax - box.latMin));
    box = {box.lonMin - lonMargin, box.lonMax + lonMargin, std::max(-kMaxMapLat, box.latMin - latMargin),
           std::min(kMaxMapLat, box.latMax + latMargin)};
    // A tall, narrow strip or a flat band reads badly: widen or heighten it around its middle.
    const double stretch = std::cos((box.latMin + box.latMax) / 2 * std::numbers::pi / 180);
    const double lonSpan = box.lonMax - box.lonMin, latSpan = box.latMax - box.latMin;
    if (lonSpan * stretch < kMinAspect * latSpan) {
        const double middle = (box.lonMin + box.lonMax) / 2, half = kMinAspect * latSpan / stretch / 2;
        box.lonMin = middle - half;
        box.lonMax = middle + half;
    } else if (lonSpan * stretch > kMaxAspect * latSpan) {
        const double middle = (box.latMin + box.latMax) / 2, half = lonSpan * stretch / kMaxAspect / 2;
        box.latMin = std::max(-kMaxMapLat, middle - half);
        box.latMax = std::min(kMaxMapLat, middle + half);
    }
    return box;
}

std::string drawMap(const MapContent &content, ImageFormat format) {
    const Projection p = projectionFor(mapExtent(*content.situation));
    const double width = std::ceil(kMarginLeft + p.width() + kMarginRight);
    const double height = std::ceil(kMarginTop + p.height() + kMarginBottom);
    std::string encoded;
    cairo_surface_t *surface = nullptr;
    switch (format) {
        case ImageFormat::png:
            surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height));
            break;
        case ImageFormat::svg: surface = cairo_svg_surface_create_for_stream(appendTo, &encoded, width, height); break;
        case ImageFormat::pdf: surface = cairo_pdf_surface_create_for_stream(appendTo, &encoded, width, height); break;
    }
    cairo_t *cr = cairo_create(surface);
    drawMapOn(cr, content, p);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (format == ImageFormat::png && status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_write_to_png_stream(surface, appendTo, &encoded);
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) throw IoFailure(std::string("drawing the map failed: ") + cairo_status_to_string(status));
    return encoded;
}

}  // namespace twostar::cli
