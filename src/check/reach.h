// Which time and frequency differences any point of the Earth's surface can
// give for a geometry: proven enclosures, for telling a measurement in the
// wrong unit or of the wrong satellites.
#pragma once

#include <span>

#include "check/codes.h"
#include "models/models.h"

namespace twostar {

// A closed interval that holds every value of a quantity over the surface.
struct Span {
    double low, high;
};

// Both spans need satellites farther from the Earth's centre than a.

// (pathDifference(E) - pathDifference(refSite)) / c over the surface points E, seconds.
Span timeDifferenceSpan(const Geometry &geometry);

// dopplerDifference(E, fUpTarget, fDownTarget) - dopplerDifference(refSite,
// fUpRef, fDownRef) over the surface points E, in the carriers' unit. The
// carriers must be positive.
Span frequencyDifferenceSpan(const Geometry &geometry, double fUpTarget, double fDownTarget, double fUpRef,
                             double fDownRef);

// A measured difference outside reachable; powers are those tried for fitsAs.
Finding unreachableFinding(int code, double measured, const Span &reachable, std::span<const int> powers);

// A standard deviation wider than all of reachable.
Finding wideSigmaFinding(int code, double sigma, const Span &reachable, std::span<const int> powers);

}  // namespace twostar
