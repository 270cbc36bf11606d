// The map's layout: its extent, projection, graticule, one longitude frame,
// and where the legend and the enlarged views go.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "map_inset.h"
#include "map_layout.h"

namespace twostar::cli {
namespace {

// Longitude comes before latitude here, and the height is zero. Places made this way share the
// name "place", so the tests tell them apart by index or coordinates.
Place placeAt(PlaceKind kind, double lon, double lat) { return {kind, "place", {lon, lat, 0}}; }

// A situation of places only, in an area.
Situation situationOf(std::vector<Place> places, SearchArea area = {30, 58, 0, 40}) {
    Situation s;
    // SearchArea lists its latitudes first and LonLatBox its longitudes first: the default area
    // {30, 58, 0, 40} covers the same ground as the box {0, 40, 30, 58} used below. Swapping the
    // pairs would still compile.
    s.area = area;
    s.places = std::move(places);
    return s;
}

// The margin is in degrees and is taken off all four sides, so a box less than two margins wide or
// high holds no point.
bool inside(const LonLatBox &box, double lon, double lat, double margin) {
    return lon >= box.lonMin + margin && lon <= box.lonMax - margin && lat >= box.latMin + margin &&
           lat <= box.latMax - margin;
}

// Width over height as the eye sees it: a degree of longitude is shortened by the cosine of the
// box's middle latitude. For 0..40 by 30..58 the middle is 44, so 40 * 0.719 / 28 gives about
// 1.03. The latitudes must differ, or this divides by zero.
double aspect(const LonLatBox &b) {
    return (b.lonMax - b.lonMin) * std::cos((b.latMin + b.latMax) / 2 * std::numbers::pi / 180) /
           (b.latMax - b.latMin);
}

// The strip, the band and the single point have shapes far outside 0.8..2.2, so the extent has to
// grow on its short side. The strip is 0.5 degrees by 40, an aspect near 0.01 before it is
// widened.
TEST(MapExtent, HoldsEverythingWithAMarginAndAReadableShape) {
    const struct {
        const char *name;
        std::vector<Place> places;
    } cases[] = {
        {"a region", {placeAt(PlaceKind::station, 11.6, 48.1), placeAt(PlaceKind::primaryFix, 24, 41.5)}},
        {"a tall strip", {placeAt(PlaceKind::station, 10, 0), placeAt(PlaceKind::station, 10.5, 40)}},
        {"a flat band", {placeAt(PlaceKind::station, -60, 10), placeAt(PlaceKind::station, 60, 11)}},
        {"one point", {placeAt(PlaceKind::reference, 4.9, 52.37)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LonLatBox box = mapExtent(situationOf(c.places));
        for (const Place &p : c.places) EXPECT_TRUE(inside(box, p.point.lon, p.point.lat, 1.0)) << p.point.lon;
        // The slack is for a box stretched to exactly the limit, whose recomputed aspect may land
        // a rounding error beyond it.
        EXPECT_GE(aspect(box), 0.8 - 1e-12);
        EXPECT_LE(aspect(box), 2.2 + 1e-12);
    }
}

// Here the limit wins over holding every place: the station at 89 lies north of the box's upper
// edge at 85.
TEST(MapExtent, StopsShortOfThePoles) {
    const LonLatBox box =
        mapExtent(situationOf({placeAt(PlaceKind::station, 0, -80), placeAt(PlaceKind::station, 20, 89)}));
    EXPECT_EQ(box.latMin, -85);
    EXPECT_EQ(box.latMax, 85);
}

TEST(MapExtent, AcrossTheAntimeridianKeepsOneFrame) {
    // The lines come in the area's longitudes; a fix at -175 belongs at 185 there.
    Situation s = situationOf({placeAt(PlaceKind::primaryFix, -175, -20), placeAt(PlaceKind::station, 178, -18)},
                              {-40, 0, 170, 200});
    // The branch already runs 184..186, in the area's frame, so only the fix at -175 has to move:
    // -175 + 360 = 185. Left alone, it would lie 353 degrees from the station at 178.
    s.tdoa.branches = {{{184, -25}, {185, -20}, {186, -15}}};
    const Situation framed = inAreaFrame(s);
    EXPECT_EQ(framed.places[0].point.lon, 185);
    EXPECT_EQ(framed.places[1].point.lon, 178);
    const LonLatBox box = mapExtent(framed);
    EXPECT_GT(box.lonMin, 170);
    EXPECT_LT(box.lonMax, 200) << "a map of the area, not of the world";
    // Places already in the area's frame stay as they are.
    const Situation europe = situationOf({placeAt(PlaceKind::station, 11.61, 48.08)});
    // The comparison is exact because a detour through adding and subtracting 360 could change the
    // last bits of 11.61.
    EXPECT_EQ(inAreaFrame(europe).places[0].point.lon, 11.61);
}

// The boxes differ in shape and in middle latitude (44, 27.5 and -20), so the scale ratio is
// checked with three different cosines, one of them south of the equator.
TEST(Projection, FitsTheLargerSideAndKeepsShapesAtTheMiddleLatitude) {
    for (const LonLatBox box : {LonLatBox{0, 40, 30, 58}, LonLatBox{-10, 0, -5, 60}, LonLatBox{170, 200, -40, 0}}) {
        const Projection p = projectionFor(box);
        EXPECT_NEAR(p.xScale / p.yScale, std::cos((box.latMin + box.latMax) / 2 * std::numbers::pi / 180), 1e-12);
        EXPECT_LE(p.width(), kMaxMapWidth + 1e-9);
        EXPECT_LE(p.height(), kMaxMapHeight + 1e-9);
        // At least one side must reach its limit; together with the two upper bounds above, this
        // makes the map as large as the limits allow.
        EXPECT_TRUE(std::fabs(p.width() - kMaxMapWidth) < 1e-9 || std::fabs(p.height() - kMaxMapHeight) < 1e-9);
        EXPECT_DOUBLE_EQ(p.x(box.lonMin), kMarginLeft);
        // Pixel y grows downwards, so the northern edge sits at the top margin and the southern
        // edge a full height below it.
        EXPECT_DOUBLE_EQ(p.y(box.latMax), kMarginTop);
        EXPECT_DOUBLE_EQ(p.x(box.lonMax), kMarginLeft + p.width());
        EXPECT_DOUBLE_EQ(p.y(box.latMin), kMarginTop + p.height());
    }
}

TEST(Graticule, StepsAndLabels) {
    // A region of 100 by 10 degrees gets a step of 15, more than its whole height, so the step has
    // to follow the wider side.
    EXPECT_EQ(graticuleStep({0, 40, 30, 58}), 5);
    EXPECT_EQ(graticuleStep({23.9, 24.1, 41.4, 41.6}), 0.1);
    EXPECT_EQ(graticuleStep({-180, 180, -85, 85}), 30);
    EXPECT_EQ(graticuleStep({0, 100, 0, 10}), 15);
    // Labels bring the longitude back to one turn first: 185 - 360 = -175 reads 175°W, and -185 +
    // 360 = 175 reads 175°E. 180 itself is east, and 0.04 rounds to zero, which carries no letter.
    const std::pair<double, const char *> lons[] = {{24, "24°E"}, {185, "175°W"}, {-0.5, "0.5°W"}, {180, "180°E"},
                                                    {360, "0°"},  {-185, "175°E"}, {0.04, "0°"}};
    for (const auto &[lon, label] : lons) EXPECT_EQ(lonLabel(lon), label) << lon;
    EXPECT_EQ(latLabel(-33.5), "33.5°S");
    EXPECT_EQ(latLabel(41), "41°N");
}

TEST(FreeSpot, TakesTheCornerThatHidesLeastAndNoneTaken) {
    const Situation s = situationOf({});
    const Projection p = projectionFor({0, 40, 30, 58});
    std::vector<Box> taken;
    const std::optional<Box> first = freeSpot(p, s, 100, 80, taken);
    ASSERT_TRUE(first);
    EXPECT_GT(first->x, p.left + p.width() / 2) << "an empty map: the top right corner";
    EXPECT_LT(first->y, p.top + p.height() / 2);

    // A place in the top right corner moves the box elsewhere, and a box taken is never overlapped.
    const Situation crowded = situationOf({placeAt(PlaceKind::station, 39, 57)});
    // The first box is passed as taken, so the second spot has to avoid both that box and the
    // station near the corner.
    const std::optional<Box> second = freeSpot(p, crowded, 100, 80, {*first});
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->overlaps(*first));
    EXPECT_FALSE(second->contains(p.x(39), p.y(57)));

    const Box whole = {p.left, p.top, p.width(), p.height()};
    EXPECT_FALSE(freeSpot(p, s, 100, 80, {whole})) << "nowhere left";
}

TEST(Insets, OnlyForEllipsesTooSmallToSeeEachNearItsFix) {
    const Projection p = projectionFor({0, 40, 30, 58});
    // A fix whose only varied size is the semi-major axis in metres; the other sizes follow from
    // it and the remaining quality fields stay zero.
    auto fixWith = [](double lon, double lat, double semiMajor) {
        Place fix = placeAt(PlaceKind::primaryFix, lon, lat);
        FixQuality q{};
        q.status = TWOSTAR_QUALITY_OK;
        q.semiMajor = semiMajor;
        q.semiMinor = semiMajor / 4;
        q.cep50 = semiMajor / 2;
        fix.quality = q;
        return fix;
    };
    // Two small ellipses near opposite corners of the map, and one large.
    Situation s = situationOf({fixWith(2, 56, 2000), fixWith(38, 32, 900), fixWith(20, 44, 300e3)});
    MapContent content;
    content.situation = &s;
    // The details point into s.places, so that vector must not grow or be reassigned while content
    // or small is in use.
    for (const Place &place : s.places) content.fixDetails.push_back({&place});
    const std::vector<const FixDetail *> small = tooSmallForTheMap(p, content);
    ASSERT_EQ(small.size(), 2u);
    EXPECT_EQ(small[0]->fix, &s.places[0]);
    EXPECT_EQ(small[1]->fix, &s.places[1]);

    std::vector<Box> taken;
    const std::vector<InsetPlace> insets = placeInsets(p, s, small, taken);
    ASSERT_EQ(insets.size(), 2u);
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_FALSE(insets[0].box.overlaps(insets[1].box));
    // The length of the line from a fix to the closest point of a box, in pixels.
    auto lead = [&](const Place &fix, const Box &box) {
        const double x = p.x(fix.point.lon), y = p.y(fix.point.lat);
        const auto [bx, by] = nearestOnBox(box, x, y);
        return std::hypot(bx - x, by - y);
    };
    const Place &a = *insets[0].detail->fix, &b = *insets[1].detail->fix;
    // Two straight leads that cross are longer together than the same leads with their boxes
    // swapped, so comparing the sums detects a wrong pairing. The fixes are read through the
    // insets, so the order in which these are returned does not matter.
    EXPECT_LE(lead(a, insets[0].box) + lead(b, insets[1].box), lead(a, insets[1].box) + lead(b, insets[0].box))
        << "the leads do not cross";
    for (const InsetPlace &inset : insets) {
        for (const Place &place : s.places)
            EXPECT_FALSE(inset.box.contains(p.x(place.point.lon), p.y(place.point.lat))) << "a view hides no place";
        const Inset view = insetAt(inset, s);
        // Half the box's width in pixels divided by pixels per metre gives metres on the ground,
        // the unit of the semi-major axis.
        const double halfWidth = view.box.w / 2 / view.pixelsPerMeter;
        EXPECT_GE(halfWidth, inset.detail->fix->quality->semiMajor) << "the whole ellipse in view";
    }
}

TEST(Insets, ScaleBarLengths) {
    // Each expected length is the largest of 1, 2 or 5 times a power of ten that does not exceed
    // the target: 4.99 gives 2, and 730 gives 500.
    const std::pair<double, double> lengths[] = {{0.7, 0.5}, {1, 1}, {1.9, 1}, {4.99, 2}, {730, 500}, {2100, 2000}};
    for (const auto &[target, round] : lengths) EXPECT_DOUBLE_EQ(roundLength(target), round) << target;
    EXPECT_EQ(lengthLabel(500), "500 m");
    EXPECT_EQ(lengthLabel(2000), "2 km");
}

}  // namespace
}  // namespace twostar::cli
