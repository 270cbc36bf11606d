// Longitudes across frames: the library traces lines in the longitudes of
// their area (170..200 for one across the antimeridian), files for other
// programs hold [-180, 180], and a map draws in one frame.
#pragma once

#include <vector>

#include "branches.h"

namespace twostar::cli {

// The longitude lon + 360k that lies in (centre - 180, centre + 180]; lon
// itself, bit for bit, when it lies there already.
double lonNear(double lon, double centre);

// The branch in longitudes of [-180, 180], in pieces: where it crosses the
// antimeridian one piece ends on it and the next starts on its other side
// (+180 and -180), at the latitude interpolated between the crossings either
// side. A branch that stays on one side is one piece.
std::vector<Branch> splitAtAntimeridian(const Branch &branch);

// Degrees to 1e-9, about a tenth of a millimetre on the ground: what files
// for other programs hold, instead of the 17 digits of a double.
double roundedDegrees(double degrees);

}  // namespace twostar::cli
