// One position from many measurements: every measurement fixed alone, a
// solve over all of them from each solution found, the cheapest kept.
#pragma once

#include <span>
#include <vector>

#include "multi/solve.h"
#include "multi/weighting.h"
#include "twostar.h"

namespace twostar {

inline constexpr double kSameStart = 5;  // metres: starting points closer than this are one

// The solutions of every measurement's own fix that TwoStar_FIX finds or
// gives unconverged, on the surface, in input order, without repeats.
std::vector<GeoPoint> startingPoints(std::span<const Measurement> measurements, const FixGrid &grid);

// No position: 999, +infinity for every magnitude, 0 for the rest.
MultiFix unresolvedMulti(int status);
MeasurementFit unresolvedFit();

// TwoStar_MULTI past its pointer checks; fits is empty or holds one record
// per measurement.
MultiFix combine(std::span<const Measurement> measurements, const FixGrid &grid,
                 std::span<MeasurementFit> fits);

}  // namespace twostar
