// Where the legend, the enlarged views, the figures and the scale bar go, on
// maps of real scenarios: never over a fix or the true emitter, never over
// one another, always inside the frame.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "input.h"
#include "map_layout.h"
#include "simulate.h"

namespace twostar::cli {
namespace {

Scenario exampleScenario(const char *name, MeasurementsAre need = MeasurementsAre::required) {
    return readScenarios(readInput(std::string(TWOSTAR_EXAMPLES) + "/" + name), need).front();
}

// The whole scene turned about the Earth's axis: the same geometry over another ocean.
SatState turned(const SatState &s, double degrees) {
    const double a = degrees * std::numbers::pi / 180, c = std::cos(a), n = std::sin(a);
    return {c * s.x - n * s.y, n * s.x + c * s.y, s.z, c * s.vx - n * s.vy, n * s.vx + c * s.vy, s.vz};
}

// Europe's geometry moved 45 degrees west, its emitter in the North Atlantic.
Scenario atlantic() {
    Scenario g = exampleScenario("europe-geometry.json", MeasurementsAre::optional);
    constexpr double kWest = -45;
    g.sat1 = turned(g.sat1, kWest);
    g.sat2 = turned(g.sat2, kWest);
    for (GeoPoint *p : {&g.station1, &g.station2, &g.refSite}) p->lon += kWest;
    g.searchArea->lonMin += kWest;
    g.searchArea->lonMax += kWest;
    SimulationSettings settings;
    settings.emitter = *g.emitter;
    settings.emitter.lon += kWest;
    g.emitter = settings.emitter;
    return Simulator(g, settings).next();
}

constexpr double kMarkerRadius = 10;  // pixels: a fix's star reaches this far from its point

// How far a point lies from a box, 0 inside it.
double distanceTo(const Box &b, const Pixel &q) {
    const auto [x, y] = nearestOnBox(b, q.first, q.second);
    return std::hypot(x - q.first, y - q.second);
}

TEST(MapBoxes, NeverCoverAFixTheEmitterOrEachOther) {
    const struct {
        const char *name;
        Scenario scenario;
    } cases[] = {
        {"Europe", exampleScenario("europe.json")},
        {"the Atlantic", atlantic()},
        {"the Pacific across the antimeridian", exampleScenario("pacific.json")},
        {"two solutions", exampleScenario("two-solutions.json")},
    };
    // Sizes as the map draws them: a legend of ten rows, two fixes' figures, two enlarged views.
    const BoxSizes sizes = {280, 216, 340, 140, 150, 28};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Situation s = inAreaFrame(makeSituation(c.scenario));
        const Projection p = projectionFor(mapExtent(s));
        std::vector<FixDetail> details;
        for (const Place &place : s.places)
            if (isFix(place.kind)) details.push_back({&place});
        std::vector<const FixDetail *> enlarged;
        for (const FixDetail &d : details) enlarged.push_back(&d);

        const MapBoxes boxes = layoutBoxes(p, s, sizes, enlarged);
        ASSERT_TRUE(boxes.legend) << "the legend always finds a spot";
        EXPECT_EQ(boxes.insets.size(), enlarged.size());
        std::vector<Box> all = {*boxes.legend};
        for (const InsetPlace &inset : boxes.insets) all.push_back(inset.box);
        if (boxes.figures) all.push_back(*boxes.figures);
        if (boxes.scaleBar) all.push_back(*boxes.scaleBar);
        const std::vector<Pixel> clear = keptClear(p, s);
        ASSERT_FALSE(clear.empty()) << "each case has a fix";
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Box &b = all[i];
            EXPECT_GE(b.x, p.left);
            EXPECT_GE(b.y, p.top);
            EXPECT_LE(b.x + b.w, p.left + p.width());
            EXPECT_LE(b.y + b.h, p.top + p.height());
            for (const Pixel &q : clear)
                EXPECT_GT(distanceTo(b, q), kMarkerRadius) << "box " << i << " covers " << q.first << "," << q.second;
            for (std::size_t j = i + 1; j < all.size(); ++j) EXPECT_FALSE(b.overlaps(all[j])) << i << " and " << j;
        }
    }
}

TEST(MapBoxes, KeepClearOfAFixJustOutsideTheBestCorner) {
    // A map of places alone: every corner hides nothing, and the first, top right, would win.
    Situation s;
    s.area = {30, 58, 0, 40};
    const Projection p = projectionFor({0, 40, 30, 58});
    const double w = 200, h = 150;
    const std::optional<Box> corner = freeSpot(p, s, w, h, {});
    ASSERT_TRUE(corner);
    // A fix four pixels left of that corner's box: its star would lie half under it.
    const double x = corner->x - 4, y = corner->y + h / 2;
    s.places.push_back({PlaceKind::primaryFix, "primary fix", {p.box.lonMin + (x - p.left) / p.xScale,
                                                               p.box.latMax - (y - p.top) / p.yScale, 0}});
    const MapBoxes boxes = layoutBoxes(p, s, {w, h, 0, 0, 0, 0}, {});
    ASSERT_TRUE(boxes.legend);
    EXPECT_GT(distanceTo(*boxes.legend, {x, y}), kMarkerRadius);
}

TEST(MapBoxes, ABoxWithNoSpotLeftIsLeftOut) {
    const Situation s = inAreaFrame(makeSituation(exampleScenario("europe.json")));
    const Projection p = projectionFor(mapExtent(s));
    // A legend as large as the map fits nowhere: it is left out, and the rest still placed.
    const MapBoxes boxes = layoutBoxes(p, s, {p.width(), p.height(), 200, 60, 150, 28}, {});
    EXPECT_FALSE(boxes.legend);
    EXPECT_TRUE(boxes.figures);
    EXPECT_TRUE(boxes.scaleBar);
    EXPECT_FALSE(layoutBoxes(p, s, {}, {}).legend) << "no size, no box";
}

TEST(Page, TitleLinesAndTheSizeAskedForShapeIt) {
    const LonLatBox europe = {0, 40, 30, 58};
    const Page natural = pageFor(europe, {}, 1);
    EXPECT_EQ(natural.width, std::ceil(kMarginLeft + natural.projection.width() + kMarginRight));
    const Page twoLines = pageFor(europe, {}, 2);
    EXPECT_DOUBLE_EQ(twoLines.projection.top, natural.projection.top + kTitleLineHeight);
    EXPECT_DOUBLE_EQ(twoLines.height, natural.height + kTitleLineHeight);
    // A wide page: the map as tall as it allows, centred across.
    const Page wide = pageFor(europe, {1600, 600}, 1);
    EXPECT_EQ(wide.width, 1600);
    EXPECT_EQ(wide.height, 600);
    EXPECT_NEAR(wide.projection.top + wide.projection.height() + kMarginBottom, 600, 1e-9);
    EXPECT_NEAR(wide.projection.left - kMarginLeft, 1600 - kMarginRight - wide.projection.x(europe.lonMax), 1e-9);
}

TEST(Page, TitlesWrapAtWordsNeverCut) {
    auto width = [](const std::string &s) { return 10.0 * s.size(); };  // ten pixels a character
    const struct {
        const char *text;
        double maxWidth;
        std::vector<std::string> lines;
    } cases[] = {
        {"short title", 200, {"short title"}},
        {"across the antimeridian: satellites at 175°E", 190, {"across the", "antimeridian:", "satellites at", "175°E"}},
        {"a  doubled   space", 1000, {"a doubled space"}},
        {"unbreakablewordlongerthanthemap here", 100, {"unbreakablewordlongerthanthemap", "here"}},
    };
    for (const auto &c : cases) EXPECT_EQ(wrapWords(c.text, c.maxWidth, width), c.lines) << c.text;
}

}  // namespace
}  // namespace twostar::cli
