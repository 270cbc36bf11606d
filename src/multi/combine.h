// One position from many measurements: single fixes give starting points,
// solves over the measurements fixed alone from each start not yet explained
// find the minima of the cost, each is solved again over all measurements,
// and the two cheapest are compared.
#pragma once

#include <span>

#include "multi/solve.h"
#include "multi/weighting.h"
#include "twostar.h"

namespace twostar {

inline constexpr int kMaxStarts = 8;  // solves of one combined fix, at most
// Solve ends closer than this are one minimum whatever their ellipses, metres.
inline constexpr double kSameMinimum = 5;
// Solve ends whose offset is within this many standard deviations of the
// first's ellipse are one minimum: a solve settles within 1/1000 of one,
// while two minima that close would be one flat valley.
inline constexpr double kSameMinimumSigmas = 1;
// The chance, for the second minimum holding the emitter, that the cost
// difference rules it out all the same.
inline constexpr double kAmbiguityLevel = 0.01;

// No position: 999, +infinity for every magnitude, 0 for the rest.
MultiFix unresolvedMulti(int status);
MeasurementFit unresolvedFit();

struct Combination {
    MultiFix fix, alternative;
    long long evaluations;  // of a distinct measurement's residual pair, by every solve and check
};

// TwoStar_MULTIS past its pointer and count checks: at most
// TWOSTAR_MULTI_MAX_MEASUREMENTS measurements; fits is empty or holds one
// record per measurement.
Combination combine(std::span<const Measurement> measurements, const FixSettings &settings,
                    std::span<MeasurementFit> fits);

}  // namespace twostar
