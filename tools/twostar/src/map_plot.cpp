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
constexpr Rgb kEllipseColour = {0.90, 0.45, 0.0};
constexpr Rgb kInsetPaper = {1, 1, 1};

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
constexpr double kEllipseLineWidth = 1.8;                     // pixels
constexpr double kEllipseFillAlpha = 0.3;
constexpr int kOutlinePoints = 120;                           // of an ellipse or circle
// A fix whose ellipse's semi-major axis is shorter than this on the map gets
// an enlarged view in a corner of the map.
constexpr double kMinEllipsePixels = 12;
constexpr double kInsetSize = 230;          // pixels, at most
constexpr double kInsetMaxShare = 0.45;     // of the map's shorter side
constexpr double kInsetLineWidth = 2;       // pixels
// Half the enlarged view's width, at least, in semi-major axes, and in CEP50
// or the true emitter's offset.
constexpr double kInsetSemiMajors = 1.3, kInsetRoom = 1.2;
// The true emitter is brought into the view when it lies within this many
// semi-major axes of the fix; farther off it would shrink the ellipse away.
constexpr double kInsetEmitterReach = 4;
constexpr double kFrameGap = 10;  // pixels between the map's frame and a box along it
constexpr double kHiddenPlaceWeight = 1000;  // line points that hiding one place costs as much as
constexpr double kLeadPixelsPerPoint = 20;   // pixels of lead that cost as much as one hidden line point
constexpr double kMidEdgeCost = 30;          // hidden line points: a box sits better in a corner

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

// --- error ellipses ------------------------------------------------------

struct EastNorth {
    double east, north;  // metres from a centre
};

// The outline of an ellipse from its semi-axes (m) and the bearing of its
// major axis (degrees clockwise from north).
std::vector<EastNorth> ellipseOutline(double semiMajor, double semiMinor, double bearingDegrees) {
    const double bearing = bearingDegrees * std::numbers::pi / 180;
    const EastNorth major = {std::sin(bearing), std::cos(bearing)}, minor = {std::cos(bearing), -std::sin(bearing)};
    std::vector<EastNorth> outline;
    for (int k = 0; k < kOutlinePoints; ++k) {
        const double t = 2 * std::numbers::pi * k / kOutlinePoints;
        const double u = semiMajor * std::cos(t), v = semiMinor * std::sin(t);
        outline.push_back({u * major.east + v * minor.east, u * major.north + v * minor.north});
    }
    return outline;
}

bool hasEllipse(const Place &place) { return place.quality && place.quality->status == TWOSTAR_QUALITY_OK; }

using Pixel = std::pair<double, double>;

// Metres around a place onto the map, through the lengths of a degree there.
auto mapPixels(const Projection &p, const GeoPoint &centre) {
    const DegreeLengths degree = degreeLengthsAt(centre);
    return [&p, centre, degree](const EastNorth &m) {
        return Pixel{p.x(centre.lon + m.east / degree.lonMeters), p.y(centre.lat + m.north / degree.latMeters)};
    };
}

template <class ToPixel>
void outlinePath(cairo_t *cr, const std::vector<EastNorth> &outline, const ToPixel &toPixel) {
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const auto [x, y] = toPixel(outline[i]);
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

void fillAndStrokeEllipse(cairo_t *cr) {
    setColour(cr, kEllipseColour, kEllipseFillAlpha);
    cairo_fill_preserve(cr);
    setColour(cr, kEllipseColour);
    cairo_set_line_width(cr, kEllipseLineWidth);
    cairo_stroke(cr);
}

void strokeCepCircle(cairo_t *cr) {
    const double dash[] = {2, 3};
    cairo_set_dash(cr, dash, 2, 0);
    setColour(cr, kEllipseColour);
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

// The 1-sigma ellipse and the CEP50 circle of a fix, through toPixel.
template <class ToPixel>
void drawEllipse(cairo_t *cr, const FixQuality &q, const ToPixel &toPixel) {
    outlinePath(cr, ellipseOutline(q.semiMajor, q.semiMinor, q.orientation), toPixel);
    fillAndStrokeEllipse(cr);
    outlinePath(cr, ellipseOutline(q.cep50, q.cep50, 0), toPixel);
    strokeCepCircle(cr);
}

// How far the ellipse reaches from its centre on the map, pixels.
double ellipseReachPixels(const Projection &p, const Place &fix) {
    const auto toPixel = mapPixels(p, fix.point);
    const auto [cx, cy] = toPixel({0, 0});
    double reach = 0;
    const FixQuality &q = *fix.quality;
    for (const EastNorth &m : ellipseOutline(q.semiMajor, q.semiMinor, q.orientation)) {
        const auto [x, y] = toPixel(m);
        reach = std::max(reach, std::hypot(x - cx, y - cy));
    }
    return reach;
}

// --- boxes in the map's corners -----------------------------------------

struct Box {
    double x, y, w, h;  // pixels
    bool contains(double px, double py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
    bool overlaps(const Box &o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

// The nearest point of the box to (x, y).
Pixel nearestOnBox(const Box &b, double x, double y) {
    return {std::clamp(x, b.x, b.x + b.w), std::clamp(y, b.y, b.y + b.h)};
}

// The free spot along the map's frame, a corner or the middle of an edge,
// where a box of w by h pixels would hide the fewest line points and places,
// and, for a box tied to a point of the map by a lead, would need the
// shortest lead; nothing when every spot overlaps a box taken.
std::optional<Box> freeSpot(const Projection &p, const Situation &s, double w, double h,
                            const std::vector<Box> &taken, std::optional<Pixel> leadFrom = std::nullopt) {
    const double right = p.left + p.width() - w - kFrameGap, bottom = p.top + p.height() - h - kFrameGap;
    const double left = p.left + kFrameGap, top = p.top + kFrameGap;
    const double centre = p.left + (p.width() - w) / 2, middle = p.top + (p.height() - h) / 2;
    const Box spots[] = {{right, top, w, h},   {left, top, w, h},    {right, bottom, w, h}, {left, bottom, w, h},
                         {centre, top, w, h},  {centre, bottom, w, h}, {left, middle, w, h}, {right, middle, w, h}};
    auto cost = [&](const Box &box) {
        double hidden = 0;
        for (const TracedLine *line : {&s.tdoa, &s.fdoa})
            for (const Branch &b : line->branches)
                for (const LonLat &q : b) hidden += box.contains(p.x(q.lon), p.y(q.lat));
        for (const Place &place : s.places)
            hidden += kHiddenPlaceWeight * box.contains(p.x(place.point.lon), p.y(place.point.lat));
        if (!leadFrom) return hidden;
        const auto [x, y] = nearestOnBox(box, leadFrom->first, leadFrom->second);
        return hidden + std::hypot(x - leadFrom->first, y - leadFrom->second) / kLeadPixelsPerPoint;
    };
    constexpr int kCorners = 4;  // the first spots
    std::optional<Box> best;
    double bestCost = 0;
    for (int i = 0; i < std::ssize(spots); ++i) {
        if (std::any_of(taken.begin(), taken.end(), [&](const Box &t) { return t.overlaps(spots[i]); })) continue;
        const double c = cost(spots[i]) + (i < kCorners ? 0 : kMidEdgeCost);
        if (!best || c < bestCost) {
            best = spots[i];
            bestCost = c;
        }
    }
    return best;
}

// --- the enlarged view of a fix -------------------------------------------

// Metres east and north of the fix onto a square box, north up.
struct Inset {
    const FixDetail *detail;
    Box box;
    double pixelsPerMeter;
    Pixel pixel(const EastNorth &m) const {
        return {box.x + box.w / 2 + m.east * pixelsPerMeter, box.y + box.h / 2 - m.north * pixelsPerMeter};
    }
};

std::optional<GeoPoint> emitterOf(const Situation &s) {
    for (const Place &place : s.places)
        if (place.kind == PlaceKind::emitter) return place.point;
    return std::nullopt;
}

EastNorth offsetMeters(const GeoPoint &from, const GeoPoint &to) {
    const DegreeLengths degree = degreeLengthsAt(from);
    return {(to.lon - from.lon) * degree.lonMeters, (to.lat - from.lat) * degree.latMeters};
}

// Half the view's width in metres: the ellipse and CEP50 with room around
// them, and the true emitter when it is near.
double insetHalfWidthMeters(const FixDetail &d, const Situation &s) {
    const FixQuality &q = *d.fix->quality;
    double half = std::max(kInsetSemiMajors * q.semiMajor, kInsetRoom * q.cep50);
    if (const auto emitter = emitterOf(s)) {
        const EastNorth off = offsetMeters(d.fix->point, *emitter);
        const double farthest = std::max(std::fabs(off.east), std::fabs(off.north));
        if (farthest < kInsetEmitterReach * q.semiMajor) half = std::max(half, kInsetRoom * farthest);
    }
    return half;
}

double leadLength(const Projection &p, const GeoPoint &fix, const Box &box) {
    const double x = p.x(fix.lon), y = p.y(fix.lat);
    const auto [bx, by] = nearestOnBox(box, x, y);
    return std::hypot(bx - x, by - y);
}

// Swaps the boxes of two views wherever that shortens their leads together:
// each box was chosen for its own fix, and the leads may cross.
void untangleLeads(const Projection &p, std::vector<Inset> &insets) {
    for (Inset &a : insets)
        for (Inset &b : insets) {
            const GeoPoint &fa = a.detail->fix->point, &fb = b.detail->fix->point;
            const double swapped = leadLength(p, fa, b.box) + leadLength(p, fb, a.box);
            if (swapped < leadLength(p, fa, a.box) + leadLength(p, fb, b.box)) std::swap(a.box, b.box);
        }
}

std::vector<const FixDetail *> tooSmallForTheMap(const Projection &p, const MapContent &content) {
    std::vector<const FixDetail *> small;
    for (const FixDetail &d : content.fixDetails)
        if (ellipseReachPixels(p, *d.fix) < kMinEllipsePixels) small.push_back(&d);
    return small;
}

// Each fix in its view, in a free corner while there is one.
std::vector<Inset> layOutInsets(const Projection &p, const MapContent &content,
                                const std::vector<const FixDetail *> &enlarged, std::vector<Box> &taken) {
    const double size = std::min(kInsetSize, kInsetMaxShare * std::min(p.width(), p.height()));
    std::vector<Inset> insets;
    for (const FixDetail *d : enlarged) {
        const Pixel fix = {p.x(d->fix->point.lon), p.y(d->fix->point.lat)};
        const auto box = freeSpot(p, *content.situation, size, size, taken, fix);
        if (!box) break;
        taken.push_back(*box);
        insets.push_back({d, *box, size / (2 * insetHalfWidthMeters(*d, *content.situation))});
    }
    untangleLeads(p, insets);
    return insets;
}

// A round length near target: 1, 2 or 5 times a power of ten, metres.
double roundLength(double target) {
    const double power = std::pow(10, std::floor(std::log10(target)));
    for (double step : {5.0, 2.0, 1.0})
        if (step * power <= target) return step * power;
    return power;
}

std::string lengthLabel(double metres) {
    char label[32];
    std::snprintf(label, sizeof label, metres >= 1000 ? "%g km" : "%g m", metres >= 1000 ? metres / 1000 : metres);
    return label;
}

// The straight line where a residual, value at the fix plus gradient times
// the offset, equals level: the line to first order.
void insetLine(cairo_t *cr, const Inset &inset, double value, double east, double north, double level) {
    const double slope2 = east * east + north * north, slope = std::sqrt(slope2);
    const double shift = (level - value) / slope2, reach = 2 * inset.box.w / inset.pixelsPerMeter;
    const EastNorth foot = {east * shift, north * shift}, along = {-north / slope, east / slope};
    const auto [x0, y0] = inset.pixel({foot.east - reach * along.east, foot.north - reach * along.north});
    const auto [x1, y1] = inset.pixel({foot.east + reach * along.east, foot.north + reach * along.north});
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
}

void strokeInsetLines(cairo_t *cr, const Inset &inset, double value, double east, double north, double spread,
                      const Rgb &colour) {
    if (spread > 0) {
        insetLine(cr, inset, value, east, north, -spread);
        insetLine(cr, inset, value, east, north, spread);
        const double dash[] = {6, 4};
        cairo_set_dash(cr, dash, 2, 0);
        setColour(cr, colour, 0.7);
        cairo_set_line_width(cr, kSpreadLineWidth);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    insetLine(cr, inset, value, east, north, 0);
    setColour(cr, colour);
    cairo_set_line_width(cr, kInsetLineWidth);
    cairo_stroke(cr);
}

void drawScaleBar(cairo_t *cr, const Inset &inset) {
    const double metres = roundLength(inset.box.w / 3 / inset.pixelsPerMeter), length = metres * inset.pixelsPerMeter;
    const double x = inset.box.x + 10, y = inset.box.y + inset.box.h - 12;
    setColour(cr, kInk);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, x, y - 4);
    cairo_line_to(cr, x, y);
    cairo_line_to(cr, x + length, y);
    cairo_line_to(cr, x + length, y - 4);
    cairo_stroke(cr);
    text(cr, lengthLabel(metres), x + length + 6, y + 1, Align::left, 11);
}

void drawInset(cairo_t *cr, const Inset &inset, const Projection &p, const Situation &s) {
    const FixDetail &d = *inset.detail;
    const FixQuality &q = *d.fix->quality;
    const Box &b = inset.box;
    // A thin lead from the fix on the map to the nearer side of its view.
    const double fx = p.x(d.fix->point.lon), fy = p.y(d.fix->point.lat);
    cairo_move_to(cr, fx, fy);
    const auto [lx, ly] = nearestOnBox(b, fx, fy);
    cairo_line_to(cr, lx, ly);
    setColour(cr, kInk, 0.6);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    cairo_save(cr);
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    setColour(cr, kInsetPaper);
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    const SurfaceJacobian &g = d.gradients;
    strokeInsetLines(cr, inset, q.tdoaResidual, g.tdoaEast, g.tdoaNorth, d.tdoaSpreadMeters, kTdoaColour);
    strokeInsetLines(cr, inset, q.fdoaResidual, g.fdoaEast, g.fdoaNorth, d.fdoaSpreadHertz, kFdoaColour);
    drawEllipse(cr, q, [&](const EastNorth &m) { return inset.pixel(m); });
    const auto [cx, cy] = inset.pixel({0, 0});
    drawMarker(cr, d.fix->kind, cx, cy);
    if (const auto emitter = emitterOf(s)) {
        const auto [ex, ey] = inset.pixel(offsetMeters(d.fix->point, *emitter));
        drawMarker(cr, PlaceKind::emitter, ex, ey);
    }
    drawScaleBar(cr, inset);
    setColour(cr, kInk);
    text(cr, d.fix->name + ", enlarged", b.x + 8, b.y + 16, Align::left, 11.5);
    cairo_restore(cr);

    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    setColour(cr, kInk);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// --- legend ----------------------------------------------------------------

struct LegendEntry {
    std::string label;
    enum { line, dashedLine, areaEdge, marker, ellipse, circle } sample;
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
                 {PlaceKind::secondaryFix, "secondary fix"}};
    for (const auto &k : kinds)
        if (std::any_of(s.places.begin(), s.places.end(), [&](const Place &p) { return p.kind == k.kind; }))
            entries.push_back({k.label, LegendEntry::marker, {}, k.kind});
    return entries;
}

void drawLegend(cairo_t *cr, const Projection &p, const MapContent &content, bool spreadShown,
                std::vector<Box> &taken) {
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
    const Box box = freeSpot(p, *content.situation, w, h, taken).value();  // the first box finds all corners free
    taken.push_back(box);
    const double x0 = box.x, y0 = box.y;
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
        } else if (e.sample == LegendEntry::ellipse) {
            cairo_new_path(cr);
            cairo_save(cr);
            cairo_translate(cr, sx + sampleWidth / 2, cy);
            cairo_scale(cr, sampleWidth / 2 - 2, 5);
            cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
            cairo_restore(cr);
            fillAndStrokeEllipse(cr);
        } else if (e.sample == LegendEntry::circle) {
            cairo_new_path(cr);
            cairo_arc(cr, sx + sampleWidth / 2, cy, 7, 0, 2 * std::numbers::pi);
            strokeCepCircle(cr);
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
    for (const Place &place : s.places)
        if (hasEllipse(place)) drawEllipse(cr, *place.quality, mapPixels(p, place.point));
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
    const std::vector<const FixDetail *> enlarged = tooSmallForTheMap(p, content);
    const bool enlargedSpread = std::any_of(enlarged.begin(), enlarged.end(), [](const FixDetail *d) {
        return d->tdoaSpreadMeters > 0 || d->fdoaSpreadHertz > 0;
    });
    std::vector<Box> taken;
    drawLegend(cr, p, content, !tdoaSpread.empty() || !fdoaSpread.empty() || enlargedSpread, taken);
    for (const Inset &inset : layOutInsets(p, content, enlarged, taken)) drawInset(cr, inset, p, s);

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
