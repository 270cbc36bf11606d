// What the map of a combined fix (--multi) shows: every measurement's two
// lines, each measurement's own fix as a small mark, and the combined fix
// with its ellipse.
#pragma once

#include <utility>
#include <vector>

#include "multi.h"
#include "situation.h"

namespace twostar::cli {

struct MultiMap {
    Situation situation;  // its own lines empty; the stations and reference of the first measurement
    std::vector<std::pair<TracedLine, TracedLine>> lines;  // each measurement's, in order
    LonLatBox extent;     // all of the lines and places with a margin
};

// The combined fix as a place with an ellipse: the primary fix, and where
// the fix is ambiguous the other position as the secondary.
std::vector<Place> combinedPlaces(const MultiResult &result);

MultiMap multiMapOf(const MultiScenario &multi, const MultiResult &result);

}  // namespace twostar::cli
