// Longitudes between frames, and lines split where they cross the antimeridian.
#include <charconv>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "longitudes.h"

namespace twostar::cli {
namespace {

TEST(Longitudes, NearACentre) {
    const struct {
        double lon, centre, expected;
    } cases[] = {
        {185, 0, -175},   {-175, 185, 185}, {180, 0, 180},     {-180, 0, 180},
        {540, 0, 180},    {-190, 0, 170},   {10, 20, 10},      {359.5, 185, 359.5},
        {4.5, 185, 364.5}, {-185, -185, -185},
    };
    for (const auto &c : cases) EXPECT_EQ(lonNear(c.lon, c.centre), c.expected) << c.lon << " near " << c.centre;
    // A longitude already in the frame keeps its bits.
    const double awkward = 24.001234567891234;
    EXPECT_EQ(lonNear(awkward, 0), awkward);
}

void expectPieces(const Branch &branch, const std::vector<Branch> &expected) {
    const std::vector<Branch> pieces = splitAtAntimeridian(branch);
    ASSERT_EQ(pieces.size(), expected.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        ASSERT_EQ(pieces[i].size(), expected[i].size()) << "piece " << i;
        for (std::size_t k = 0; k < pieces[i].size(); ++k) {
            EXPECT_EQ(pieces[i][k].lon, expected[i][k].lon) << "piece " << i << ", point " << k;
            EXPECT_DOUBLE_EQ(pieces[i][k].lat, expected[i][k].lat) << "piece " << i << ", point " << k;
        }
    }
}

TEST(Longitudes, BranchesSplitWhereTheyCrossTheAntimeridian) {
    SCOPED_TRACE("eastward in the frame 170..200, the crossing a quarter of the way between two rows");
    expectPieces({{178, 0}, {179.5, 1}, {181.5, 2}, {182, 3}},
                 {{{178, 0}, {179.5, 1}, {180, 1.25}}, {{-180, 1.25}, {-178.5, 2}, {-178, 3}}});
}

TEST(Longitudes, BranchesSplitGoingWestAndInAFrameWestOfIt) {
    SCOPED_TRACE("westward, longitudes -200..-170");
    expectPieces({{-179, 0}, {-181, 1}, {-182, 2}}, {{{-179, 0}, {-180, 0.5}}, {{180, 0.5}, {179, 1}, {178, 2}}});
}

TEST(Longitudes, BranchesOnTheAntimeridianOrOneSideOfItStayWhole) {
    expectPieces({{150, 0}, {160, 1}}, {{{150, 0}, {160, 1}}});
    expectPieces({{190, 0}, {195, 1}}, {{{-170, 0}, {-165, 1}}});
    // Ending on it from the west: still one piece, ending at +180.
    expectPieces({{179, 0}, {180, 1}}, {{{179, 0}, {180, 1}}});
    // Leaving it eastwards: the crossing is the point itself, on both sides.
    expectPieces({{180, 0}, {181, 1}}, {{{180, 0}}, {{-180, 0}, {-179, 1}}});
    expectPieces({}, {});
}

TEST(Longitudes, RoundedToANanodegree) {
    const struct {
        double degrees;
        const char *text;  // the shortest text that reads back as the rounded value
    } cases[] = {{24.001234567891234, "24.001234568"}, {-179.99999999996, "-180"}, {0.1, "0.1"},
                 {-35.0000000004, "-35"}, {48.0800000006, "48.080000001"}};
    for (const auto &c : cases) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, roundedDegrees(c.degrees)).ptr;
        EXPECT_EQ(std::string(text, end), c.text) << c.degrees;
    }
}

}  // namespace
}  // namespace twostar::cli
