// The standard scenarios that tests and benchmarks share.
#pragma once

#include "support/scenario.h"

namespace twostar::testing {

// The default setup. The lines cross once, at about 52 degrees: primary at
// the emitter, no secondary.
Scenario wideCrossing();

// The lines cross once at about 3 degrees: the secondary comes from line
// points just outside the exclusion box and lands on the primary.
Scenario shallowCrossing();

// Satellites and velocities in the equatorial plane: the lines cross again at
// the emitter's mirror point (lon, -lat).
Scenario mirrorSolution();

// A frequency difference that no point of the area can produce: the
// frequency-difference line is empty and the fix has no solution.
Scenario noCrossing();

// The wide crossing with both satellites at rest: no Doppler shift anywhere,
// so every point lies on the frequency-difference line and the refinement's
// frequency row is zero.
Scenario satellitesAtRest();

// An emitter in the Americas (75.9 W, 40 N) under satellites at 51.5 W and
// 48.5 W: there the frequency-difference line runs east-west, at the bottom
// of a turn. Its second crossing lies on the far side of the Earth.
Scenario americas();

}  // namespace twostar::testing
