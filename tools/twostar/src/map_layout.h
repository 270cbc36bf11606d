// Where things go on the map: its extent, its projection onto pixels, the
// graticule, and the spots along its frame for the legend and the enlarged
// views. Pure functions of the content; nothing here draws.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "map_content.h"

namespace twostar::cli {

constexpr double kMaxMapWidth = 1000, kMaxMapHeight = 760;  // pixels (points in SVG and PDF)
constexpr double kMarginLeft = 56, kMarginRight = 36, kMarginTop = 62, kMarginBottom = 36;

using Pixel = std::pair<double, double>;

struct Box {
    double x, y, w, h;  // pixels
    bool contains(double px, double py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
    bool overlaps(const Box &o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

// The nearest point of the box to (x, y).
Pixel nearestOnBox(const Box &b, double x, double y);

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

// The largest projection of box that fits maxWidth by maxHeight pixels,
// placed inside the margins, top pixels from the top.
Projection projectionFor(const LonLatBox &box, double maxWidth = kMaxMapWidth, double maxHeight = kMaxMapHeight,
                         double top = kMarginTop);

// A page's size asked for, pixels at 96 dpi (points in SVG and PDF); either
// side absent: as the map needs.
struct PageSize {
    std::optional<double> width, height;
};

constexpr double kTitleLineHeight = 22;  // pixels between the lines of a wrapped title

// The page and the map on it: the map as large as the page leaves room for
// below its title lines and within the margins, centred across.
struct Page {
    Projection projection;
    double width, height;
};
Page pageFor(const LonLatBox &box, const PageSize &size, int titleLines);

// The map's extent: the one asked for, else mapExtent's.
LonLatBox extentOf(const MapContent &content);

// The words of text in lines of at most maxWidth as widthOf measures them;
// a word wider than that alone on its line.
std::vector<std::string> wrapWords(const std::string &text, double maxWidth,
                                   const std::function<double(const std::string &)> &widthOf);

// The lines and places with a margin around them, widened or heightened where
// the map would be too narrow or too flat to read.
LonLatBox mapExtent(const Situation &situation);

// The situation with its places in the longitudes of its search area: the
// lines come traced there, and a map draws everything in one frame (a point at
// -175 on a map of 170..200 is drawn at 185).
Situation inAreaFrame(const Situation &situation);

// The spacing of the graticule, degrees: a round step that gives a few lines.
double graticuleStep(const LonLatBox &box);

// "24°E", "0.5°W", "0°": to a tenth of a degree, longitudes of any frame.
std::string latLabel(double lat);
std::string lonLabel(double lon);

struct EastNorth {
    double east, north;  // metres from a centre
};

// The outline of an ellipse from its semi-axes (m) and the bearing of its
// major axis (degrees clockwise from north).
std::vector<EastNorth> ellipseOutline(double semiMajor, double semiMinor, double bearingDegrees);

// Metres east and north of one point to another nearby, in a plane there.
EastNorth offsetMeters(const GeoPoint &from, const GeoPoint &to);

// Metres around a centre onto the map, through the lengths of a degree there.
struct MapPixels {
    const Projection *projection;
    GeoPoint centre;
    DegreeLengths degree;
    Pixel operator()(const EastNorth &m) const;
};
MapPixels mapPixels(const Projection &p, const GeoPoint &centre);

bool hasEllipse(const Place &place);

// How far the ellipse of a fix with one reaches from its centre on the map, pixels.
double ellipseReachPixels(const Projection &p, const Place &fix);

// The fixes whose ellipse would be too small to see on the map.
std::vector<const FixDetail *> tooSmallForTheMap(const Projection &p, const MapContent &content);

// Whether an edge of the search area runs through the map, where the lines stop.
bool areaEdgeShown(const Projection &p, const SearchArea &area);

// What no box on the map may cover: each fix, where the lines cross, and the
// true emitter, in pixels.
std::vector<Pixel> keptClear(const Projection &p, const Situation &s);

// The free spot along the map's frame, a corner or the middle of an edge,
// where a box of w by h pixels would hide the fewest line points and places,
// and, for a box tied to a point of the map by a lead, would need the
// shortest lead; never one that covers what keptClear names; nothing when
// every spot overlaps a box taken or covers that.
std::optional<Box> freeSpot(const Projection &p, const Situation &s, double w, double h,
                            const std::vector<Box> &taken, std::optional<Pixel> leadFrom = std::nullopt);

// Whose data the map shows, "borders: Natural Earth · places: GeoNames (CC BY 4.0)":
// GeoNames asks for the credit wherever its places are named.
std::string creditText(const MapContent &content);

// Where the enlarged view of a fix goes.
struct InsetPlace {
    const FixDetail *detail;
    Box box;
};

// Each fix's view in a free spot while there is one, the boxes swapped
// wherever that shortens the leads from the fixes together; the boxes are
// added to taken.
std::vector<InsetPlace> placeInsets(const Projection &p, const Situation &s,
                                    const std::vector<const FixDetail *> &enlarged, std::vector<Box> &taken);

// The sizes of the boxes a map places along its frame, pixels; a size of
// zero: no such box.
struct BoxSizes {
    double legendW = 0, legendH = 0;
    double figuresW = 0, figuresH = 0;
    double scaleW = 0, scaleH = 0;
};

struct MapBoxes {
    std::optional<Box> legend, figures, scaleBar;
    std::vector<InsetPlace> insets;
};

// Where the boxes go, most needed first: the legend, each enlarged view
// near its fix, the fixes' figures, the scale bar. Each takes the free spot
// that hides least (freeSpot); none covers another or what keptClear names;
// a box that finds no spot is left out.
MapBoxes layoutBoxes(const Projection &p, const Situation &s, const BoxSizes &sizes,
                     const std::vector<const FixDetail *> &enlarged);

}  // namespace twostar::cli
