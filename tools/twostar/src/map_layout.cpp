/*
 * Decides what part of the world the map shows, how degrees become pixels and where the boxes over
 * the map go. mapExtent frames the situation, pageFor fits that extent to the page, and the
 * resulting Projection feeds everything after it. freeSpot is the one search for room: layoutBoxes
 * and placeInsets call it in turn and add each box found to a shared list, so earlier boxes get
 * the better places. Ellipses are worked out in metres around their fix and turned into pixels
 * through MapPixels.
 */
#include "map_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "longitudes.h"

namespace twostar::cli {

namespace {

constexpr double kExtentMargin = 0.08;     // of the span, each side
constexpr double kMinExtentMargin = 1.0;   // degrees
constexpr double kMinAspect = 0.8, kMaxAspect = 2.2;  // map width over height, before the margins
constexpr double kMaxMapLat = 85;          // degrees; nearer the poles the stretched plate carree is useless
// Must stay in ascending order: graticuleStep takes the first step that is coarse enough and falls
// back on the last.
constexpr double kGraticuleSteps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 20, 30};  // degrees
constexpr int kMaxGraticuleLines = 9;
constexpr int kOutlinePoints = 120;        // of an ellipse or circle
// A fix whose ellipse's semi-major axis is shorter than this on the map gets
// an enlarged view in a corner of the map.
constexpr double kMinEllipsePixels = 12;
constexpr double kInsetSize = 230;          // pixels, at most
// A map with a shorter side of 400 pixels gets views of 180; from about 511 pixels on, the limit
// of kInsetSize applies instead.
constexpr double kInsetMaxShare = 0.45;     // of the map's shorter side
constexpr double kFrameGap = 10;  // pixels between the map's frame and a box along it
constexpr double kHiddenPlaceWeight = 1000;  // line points that hiding one place costs as much as
constexpr double kLeadPixelsPerPoint = 20;   // pixels of lead that cost as much as one hidden line point
constexpr double kMidEdgeCost = 30;          // hidden line points: a box sits better in a corner
constexpr double kClearance = 16;  // pixels around a fix or the true emitter that no box may cover

// Shows at most one decimal, and none when the tenth is zero: 12.04 gives "12°N" and -3.25 gives
// "3.3°S". The letter carries the sign.
std::string degreeLabel(double value, char positive, char negative) {
    char text[32];
    const double rounded = std::round(value * 10) / 10;
    const bool whole = rounded == std::round(rounded);
    // Catches small values of either sign too: -0.04 rounds to negative zero, which equals 0, so
    // no letter or minus appears.
    if (rounded == 0) return "0°";
    std::snprintf(text, sizeof text, whole ? "%.0f°%c" : "%.1f°%c", std::fabs(rounded),
                  rounded > 0 ? positive : negative);
    return text;
}

// Zero when the fix lies inside the box.
double leadLength(const Projection &p, const GeoPoint &fix, const Box &box) {
    const double x = p.x(fix.lon), y = p.y(fix.lat);
    const auto [bx, by] = nearestOnBox(box, x, y);
    return std::hypot(bx - x, by - y);
}

// Swaps the boxes of two views wherever that shortens their leads together:
// each box was chosen for its own fix, and the leads may cross.
void untangleLeads(const Projection &p, std::vector<InsetPlace> &insets) {
    // Going over all ordered pairs includes each view with itself, which changes nothing because
    // the sum must get strictly shorter. Only the boxes trade places, so the views keep their
    // order, and as placeInsets makes them all one size, the same areas of the map stay covered.
    for (InsetPlace &a : insets)
        for (InsetPlace &b : insets) {
            const GeoPoint &fa = a.detail->fix->point, &fb = b.detail->fix->point;
            const double swapped = leadLength(p, fa, b.box) + leadLength(p, fb, a.box);
            if (swapped < leadLength(p, fa, a.box) + leadLength(p, fb, b.box)) std::swap(a.box, b.box);
        }
}

}  // namespace

// Clamping each coordinate on its own gives the nearest point of the edge for a point outside, and
// the point itself for one inside. Width and height must not be negative.
Pixel nearestOnBox(const Box &b, double x, double y) {
    return {std::clamp(x, b.x, b.x + b.w), std::clamp(y, b.y, b.y + b.h)};
}

// Longitude is shrunk by the cosine of the middle latitude, so shapes look right there. A box 20°
// wide and 10° high around 60°N in 800 x 600 pixels has a stretch of 0.5, and the scale is
// min(800/10, 600/10) = 60 pixels per degree of latitude and 30 per degree of longitude. Both
// spans must be above zero.
Projection projectionFor(const LonLatBox &box, double maxWidth, double maxHeight, double top) {
    const double midLat = (box.latMin + box.latMax) / 2;
    const double stretch = std::cos(midLat * std::numbers::pi / 180);
    const double lonSpan = (box.lonMax - box.lonMin) * stretch, latSpan = box.latMax - box.latMin;
    const double scale = std::min(maxWidth / lonSpan, maxHeight / latSpan);
    return {box, scale * stretch, scale, kMarginLeft, top};
}

// A dimension that is given is kept exactly and the map fitted into it; one left open follows from
// the map's size, rounded up to whole pixels. The top margin already has room for one title line,
// so only further lines push the map down.
Page pageFor(const LonLatBox &box, const PageSize &size, int titleLines) {
    const double top = kMarginTop + (titleLines - 1) * kTitleLineHeight;
    const double roomWidth = size.width ? *size.width - kMarginLeft - kMarginRight : kMaxMapWidth;
    const double roomHeight = size.height ? *size.height - top - kMarginBottom : kMaxMapHeight;
    // A page smaller than its margins would leave negative room and turn the map over, hence at
    // least one pixel.
    Projection p = projectionFor(box, std::max(1.0, roomWidth), std::max(1.0, roomHeight), top);
    // Only a given width can leave space at the sides, which is split evenly; otherwise the page
    // is cut to the map.
    if (size.width) p.left += std::max(0.0, (roomWidth - p.width()) / 2);
    return {p, size.width.value_or(std::ceil(kMarginLeft + p.width() + kMarginRight)),
            size.height.value_or(std::ceil(top + p.height() + kMarginBottom))};
}

// An extent set by the content is used as it is, without margins or a check of its shape.
// mapExtent is evaluated even then, so the situation has to be there in both cases.
LonLatBox extentOf(const MapContent &content) { return content.extent.value_or(mapExtent(*content.situation)); }

// Fills each line with as many words as fit, measured by widthOf on the whole joined line. A word
// wider than maxWidth gets a line to itself and is not broken. Empty text gives no lines.
std::vector<std::string> wrapWords(const std::string &text, double maxWidth,
                                   const std::function<double(const std::string &)> &widthOf) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        // Past the last space find returns npos, and min turns that into the end of the text; at
        // then moves beyond it and ends the loop.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        // Two spaces in a row give an empty word, so runs of spaces shrink to one.
        if (word.empty()) continue;
        if (!lines.empty() && widthOf(lines.back() + " " + word) <= maxWidth) lines.back() += " " + word;
        else lines.push_back(word);
    }
    return lines;
}

// Takes in the two lines and the places, adds margins, then corrects the shape. Longitudes are
// compared as plain numbers, so all of them must already be in one frame, without a jump at 180°.
// There must be at least one point.
LonLatBox mapExtent(const Situation &s) {
    // Inside out on purpose, so that the first point sets all four sides.
    LonLatBox box = {INFINITY, -INFINITY, INFINITY, -INFINITY};
    auto include = [&](double lon, double lat) {
        box = {std::min(box.lonMin, lon), std::max(box.lonMax, lon), std::min(box.latMin, lat),
               std::max(box.latMax, lat)};
    };
    for (const TracedLine *line : {&s.tdoa, &s.fdoa})
        for (const Branch &b : line->branches)
            for (const LonLat &p : b) include(p.lon, p.lat);
    for (const Place &place : s.places) include(place.point.lon, place.point.lat);
    // A span of 10° would get 0.8° a side and is raised to 1°; a span of 50° gets 4°.
    const double lonMargin = std::max(kMinExtentMargin, kExtentMargin * (box.lonMax - box.lonMin));
    const double latMargin = std::max(kMinExtentMargin, kExtentMargin * (box.latMax - box.latMin));
    box = {box.lonMin - lonMargin, box.lonMax + lonMargin, std::max(-kMaxMapLat, box.latMin - latMargin),
           std::min(kMaxMapLat, box.latMax + latMargin)};
    // A tall, narrow strip or a flat band reads badly: widen or heighten it around its middle.
    const double stretch = std::cos((box.latMin + box.latMax) / 2 * std::numbers::pi / 180);
    // Multiplied by stretch, the longitude span is measured in degrees of latitude, which makes
    // the ratio of the two the map's aspect in pixels.
    const double lonSpan = box.lonMax - box.lonMin, latSpan = box.latMax - box.latMin;
    if (lonSpan * stretch < kMinAspect * latSpan) {
        // A strip 20° high around 50°N must be 0.8 x 20 = 16 wide in latitude degrees; divided by
        // the stretch of 0.643 that is 24.9° of longitude, 12.4° either side.
        const double middle = (box.lonMin + box.lonMax) / 2, half = kMinAspect * latSpan / stretch / 2;
        box.lonMin = middle - half;
        box.lonMax = middle + half;
    } else if (lonSpan * stretch > kMaxAspect * latSpan) {
        const double middle = (box.latMin + box.latMax) / 2, half = lonSpan * stretch / kMaxAspect / 2;
        // The limit near the poles comes before the aspect, so a very wide map at high latitude
        // may stay flatter than kMaxAspect.
        box.latMin = std::max(-kMaxMapLat, middle - half);
        box.latMax = std::min(kMaxMapLat, middle + half);
    }
    return box;
}

// Moves each place to the turn of longitude nearest the area's centre: around 175°, a place at
// -178° becomes 182°. It works on a copy and touches the places only; the lines keep their
// longitudes.
Situation inAreaFrame(const Situation &situation) {
    Situation framed = situation;
    const double centre = (situation.area.lonMin + situation.area.lonMax) / 2;
    for (Place &place : framed.places) place.point.lon = lonNear(place.point.lon, centre);
    return framed;
}

// The longer span decides for both directions: 12° would need 12 steps of 1°, over the limit of 9,
// but only 6 of 2°. A span above 270° is too much even for the last step, which is then used
// anyway.
double graticuleStep(const LonLatBox &box) {
    const double span = std::max(box.lonMax - box.lonMin, box.latMax - box.latMin);
    for (double step : kGraticuleSteps)
        if (span / step <= kMaxGraticuleLines) return step;
    return std::end(kGraticuleSteps)[-1];
}

std::string latLabel(double lat) { return degreeLabel(lat, 'N', 'S'); }

// The map's longitudes may run past 180°, so they are brought back first: 190 reads "170°W".
std::string lonLabel(double lon) { return degreeLabel(lonNear(lon, 0), 'E', 'W'); }

// The bearing runs clockwise from north, so its sine is the east part; the minor axis points a
// quarter turn further clockwise. At 90° the major axis is (1, 0), due east. The last point isn't
// a repeat of the first, so whoever draws the outline has to close it.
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

// Treats the ground around the starting point as flat, with the lengths of a degree there, which
// suits short distances. lonNear takes the short way over 180°: from 179.9° to -179.9° is 0.2°
// east, not 359.8° west.
EastNorth offsetMeters(const GeoPoint &from, const GeoPoint &to) {
    const DegreeLengths degree = degreeLengthsAt(from);
    return {(lonNear(to.lon, from.lon) - from.lon) * degree.lonMeters, (to.lat - from.lat) * degree.latMeters};
}

Pixel MapPixels::operator()(const EastNorth &m) const {
    return {projection->x(centre.lon + m.east / degree.lonMeters), projection->y(centre.lat + m.north / degree.latMeters)};
}

// The result keeps a pointer to the projection, which must outlive it. The degree lengths are
// looked up once here rather than for each point.
MapPixels mapPixels(const Projection &p, const GeoPoint &centre) { return {&p, centre, degreeLengthsAt(centre)}; }

// The test to make before reading a place's quality as an ellipse: quality may be absent, or
// present with another status.
bool hasEllipse(const Place &place) { return place.quality && place.quality->status == TWOSTAR_QUALITY_OK; }

// Measured on the projected outline because the map's stretch is right only at its middle
// latitude; elsewhere the same metres take more or fewer pixels east to west than north to south.
// The fix must have a quality.
double ellipseReachPixels(const Projection &p, const Place &fix) {
    const MapPixels toPixel = mapPixels(p, fix.point);
    const auto [cx, cy] = toPixel({0, 0});
    double reach = 0;
    const FixQuality &q = *fix.quality;
    for (const EastNorth &m : ellipseOutline(q.semiMajor, q.semiMinor, q.orientation)) {
        const auto [x, y] = toPixel(m);
        reach = std::max(reach, std::hypot(x - cx, y - cy));
    }
    return reach;
}

// The pointers refer into content.fixDetails, so the content must stay alive and that list
// unchanged while they are in use.
std::vector<const FixDetail *> tooSmallForTheMap(const Projection &p, const MapContent &content) {
    std::vector<const FixDetail *> small;
    for (const FixDetail &d : content.fixDetails)
        if (ellipseReachPixels(p, *d.fix) < kMinEllipsePixels) small.push_back(&d);
    return small;
}

// False when the map lies wholly within the area or their sides coincide, as no edge would then
// run inside the frame.
bool areaEdgeShown(const Projection &p, const SearchArea &a) {
    const LonLatBox &b = p.box;
    return a.lonMin > b.lonMin || a.lonMax < b.lonMax || a.latMin > b.latMin || a.latMax < b.latMax;
}

// Fixes and the emitter only. Stations and the reference may be covered if need be, at the cost
// freeSpot puts on them.
std::vector<Pixel> keptClear(const Projection &p, const Situation &s) {
    std::vector<Pixel> clear;
    for (const Place &place : s.places)
        if (isFix(place.kind) || place.kind == PlaceKind::emitter) clear.push_back({p.x(place.point.lon), p.y(place.point.lat)});
    return clear;
}

// Tries eight spots along the frame, throws out those that overlap a taken box or come too near a
// fix or the emitter, and returns the cheapest of the rest, or nothing if none is left. The caller
// must add the result to taken itself.
std::optional<Box> freeSpot(const Projection &p, const Situation &s, double w, double h,
                            const std::vector<Box> &taken, std::optional<Pixel> leadFrom) {
    const double right = p.left + p.width() - w - kFrameGap, bottom = p.top + p.height() - h - kFrameGap;
    const double left = p.left + kFrameGap, top = p.top + kFrameGap;
    const double centre = p.left + (p.width() - w) / 2, middle = p.top + (p.height() - h) / 2;
    // The four corners have to come first, since kCorners tells them from the mid-edge spots by
    // index. Among spots of equal cost the earlier one wins.
    const Box spots[] = {{right, top, w, h},   {left, top, w, h},    {right, bottom, w, h}, {left, bottom, w, h},
                         {centre, top, w, h},  {centre, bottom, w, h}, {left, middle, w, h}, {right, middle, w, h}};
    // Counts the line points under the box, each contains() adding 0 or 1, plus the weight for
    // each hidden place. With a lead, 200 pixels of it add 10, so a somewhat busier spot close to
    // the fix can win.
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
    const std::vector<Pixel> clear = keptClear(p, s);
    auto coversWhatMatters = [&](const Box &box) {
        // Growing the box by the clearance on each side has the same effect as keeping a margin
        // around each point.
        const Box widened = {box.x - kClearance, box.y - kClearance, box.w + 2 * kClearance, box.h + 2 * kClearance};
        return std::any_of(clear.begin(), clear.end(), [&](const Pixel &q) { return widened.contains(q.first, q.second); });
    };
    constexpr int kCorners = 4;  // the first spots
    std::optional<Box> best;
    double bestCost = 0;
    for (int i = 0; i < std::ssize(spots); ++i) {
        if (std::any_of(taken.begin(), taken.end(), [&](const Box &t) { return t.overlaps(spots[i]); })) continue;
        if (coversWhatMatters(spots[i])) continue;
        // A corner that hides 25 line points beats an empty spot in mid-edge, 25 against 30; at 35
        // points the mid-edge spot wins.
        const double c = cost(spots[i]) + (i < kCorners ? 0 : kMidEdgeCost);
        if (!best || c < bestCost) {
            best = spots[i];
            bestCost = c;
        }
    }
    return best;
}

// The order of the calls is the order of priority: legend, enlarged views, figures, scale bar.
// Each result may be missing when the map has no room left.
MapBoxes layoutBoxes(const Projection &p, const Situation &s, const BoxSizes &sizes,
                     const std::vector<const FixDetail *> &enlarged) {
    std::vector<Box> taken;
    auto place = [&](double w, double h) -> std::optional<Box> {
        // A size of zero means there is nothing to show, so no spot is looked for and none is used
        // up.
        if (w <= 0 || h <= 0) return std::nullopt;
        const std::optional<Box> box = freeSpot(p, s, w, h, taken);
        if (box) taken.push_back(*box);
        return box;
    };
    MapBoxes boxes;
    boxes.legend = place(sizes.legendW, sizes.legendH);
    // placeInsets adds its boxes to the same list, which keeps the figures and the scale bar off
    // them.
    boxes.insets = placeInsets(p, s, enlarged, taken);
    boxes.figures = place(sizes.figuresW, sizes.figuresH);
    boxes.scaleBar = place(sizes.scaleW, sizes.scaleH);
    return boxes;
}

// Names only the sources this map draws on, joined by a middle dot; the text is empty when there
// are none.
std::string creditText(const MapContent &content) {
    std::vector<std::string> credits;
    if (content.coastlines) credits.push_back("shores: GSHHS");
    if (content.baseMap) credits.push_back("borders: Natural Earth");
    const auto &places = content.situation->places;
    if (std::any_of(places.begin(), places.end(), [](const Place &p) { return p.whereabouts.has_value(); }))
        credits.push_back("places: GeoNames (CC BY 4.0)");
    std::string text;
    for (const std::string &credit : credits) text += (text.empty() ? "" : " · ") + credit;
    return text;
}

std::vector<InsetPlace> placeInsets(const Projection &p, const Situation &s,
                                    const std::vector<const FixDetail *> &enlarged, std::vector<Box> &taken) {
    const double size = std::min(kInsetSize, kInsetMaxShare * std::min(p.width(), p.height()));
    std::vector<InsetPlace> insets;
    for (const FixDetail *d : enlarged) {
        const Pixel fix = {p.x(d->fix->point.lon), p.y(d->fix->point.lat)};
        // Passing the fix's pixel makes the length of the lead count, so each view tends to settle
        // near its own fix.
        const auto box = freeSpot(p, s, size, size, taken, fix);
        // All views have the same size, and which spots are free doesn't depend on the fix, so
        // where one finds no room the next wouldn't either.
        if (!box) break;
        taken.push_back(*box);
        insets.push_back({d, *box});
    }
    // Only after all views are placed, as each was chosen without regard to the fixes still to
    // come.
    untangleLeads(p, insets);
    return insets;
}

}  // namespace twostar::cli
