// Joining the crossings of a traced line, row by row, into continuous branches.
#pragma once

#include <span>
#include <vector>

#include "twostar.h"

namespace twostar::cli {

struct LonLat {
    double lon, lat;  // degrees
};

using Branch = std::vector<LonLat>;

// Each crossing continues the branch of the row before whose last longitude
// is nearest, the two crossings of one row never joining the same branch; a
// crossing with no branch near enough starts a new one. rowStep is the
// latitude spacing of the rows, degrees.
std::vector<Branch> joinBranches(std::span<const CountedRow> rows, double rowStep);

}  // namespace twostar::cli
