// SGP4/SDP4 beyond the published listing: the codes of elements the model
// refuses at epoch, and the state that still comes with a decayed orbit.
#include <gtest/gtest.h>

#include <cmath>

#include "orbits/sgp4.h"

namespace {

using namespace twostar::orbits;

// A near-Earth set of the verification set (catalogue number 5).
TwoLineElements teme() {
    return parseTle("1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753",
                    "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667")
        .elements;
}

// The model of a set that must read and initialise without a fault.
Sgp4Model modelOf(const char *line1, const char *line2) {
    const TleParse p = parseTle(line1, line2);
    EXPECT_EQ(p.error, TleError::None) << p.message;
    const Sgp4Init init = initSgp4(p.elements);
    EXPECT_EQ(init.error, Sgp4Error::None);
    return init.model;
}

TEST(Sgp4, RefusesElementsWithoutAnOrbitAtEpoch) {
    struct Case {
        const char *what;
        void (*spoil)(TwoLineElements &);
        Sgp4Error error;
    };
    const Case cases[] = {
        {"zero mean motion", [](TwoLineElements &e) { e.meanMotionRevPerDay = 0; }, Sgp4Error::MeanMotion},
        {"negative mean motion", [](TwoLineElements &e) { e.meanMotionRevPerDay = -1; }, Sgp4Error::MeanMotion},
        {"parabolic", [](TwoLineElements &e) { e.eccentricity = 1.0; }, Sgp4Error::Eccentricity},
        {"NaN eccentricity", [](TwoLineElements &e) { e.eccentricity = NAN; }, Sgp4Error::Eccentricity},
        // a = 6650 km, e = 0.1: 400 km under the surface near perigee, where
        // the mean anomaly of 19 degrees puts it. The revision reports this
        // as decayed rather than with the withdrawn code 5.
        {"under the surface at epoch",
         [](TwoLineElements &e) { e.eccentricity = 0.1, e.meanMotionRevPerDay = 16; }, Sgp4Error::Decayed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TwoLineElements e = teme();
        c.spoil(e);
        EXPECT_EQ(initSgp4(e).error, c.error);
    }
}

// A resonant orbit integrates from epoch to the time asked: a time that is not
// finite, or beyond a century, is refused rather than integrated without end.
TEST(Sgp4, RefusesTimesTheIntegrationCannotReach) {
    const Sgp4Model model = modelOf("1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190",
                                    "2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  4891");
    constexpr double kCenturyMinutes = 100.0 * 366.0 * 1440.0;
    TemeState state{};
    for (double minutes : {double(NAN), double(INFINITY), -double(INFINITY), kCenturyMinutes * 1.01, 1e300})
        EXPECT_EQ(propagate(model, minutes, state), Sgp4Error::TimeOutOfRange) << minutes;
    EXPECT_EQ(propagate(model, -kCenturyMinutes * 0.99, state), Sgp4Error::None);
}

// The minotaur stage of the verification set, listed for 50 minutes: at 55 it
// is below the surface, and the state says where.
TEST(Sgp4, DecayedOrbitStillGivesItsState) {
    const Sgp4Model model = modelOf("1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534",
                                    "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708");
    TemeState state{};
    ASSERT_EQ(propagate(model, 55.0, state), Sgp4Error::Decayed);
    const double r = std::hypot(state.positionKm[0], state.positionKm[1], state.positionKm[2]);
    EXPECT_GT(r, 5000.0);
    EXPECT_LT(r, 6378.135);
}

}  // namespace
