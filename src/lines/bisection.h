// The bisection of a cell whose end residuals have opposite signs, steered
// by the midpoints' signs alone, most of them settled without an exact
// evaluation.
#pragma once

#include <algorithm>
#include <cmath>

#include "lines/lines.h"
#include "lines/row_scan.h"
#include "lines/skip_bound.h"
#include "numerics/numerics.h"

namespace twostar {

// The end of a cell with their exact residuals.
struct Cell {
    LongitudeNode start;
    double hi;
    double rhoLo, rhoHi;
};

// A residual of certain sign steering the bisection in place of the exact one.
class SignEstimate {
public:
    SignEstimate(const RowSkip &bound, const Cell &cell)
        : lo_(cell.start.lon),
          perDegree_((cell.rhoHi - cell.rhoLo) / (cell.hi - cell.start.lon)),
          rhoLo_(cell.rhoLo),
          // The line's own rounding: measured at most 3.2e-16 of its end values'
          // magnitudes over 2,000,000 cells, so 1e-12 holds it 3000 times.
          certain_(2 * std::max(bound.interpolationSlack() + 1e-12 * (std::fabs(cell.rhoLo) + std::fabs(cell.rhoHi)),
                                kTinyResidual)),
          root_(lo_ - rhoLo_ / perDegree_),
          // Beyond this from the root the line is surely beyond certain_. The
          // root and the midpoints are rounded to a few units in the last place
          // of the cell's longitudes, some 1e-16 of them; 1e-12 of them covers
          // that thousands of times.
          clearance_(certain_ / std::fabs(perDegree_) * kSlack +
                     1e-12 * (std::fabs(lo_) + std::fabs(cell.hi) + (cell.hi - lo_))),
          before_(root_ - clearance_),
          beyond_(root_ + clearance_) {}

    // The straight line through the cell's end residuals at lon, where it is
    // sure of the sign; else 0.
    double interpolated(double lon) const {
        const double line = rhoLo_ + perDegree_ * (lon - lo_);
        return std::fabs(line) > certain_ ? line : 0.0;
    }

    // Where interpolated is sure of the sign by the distance to the line's
    // root alone: before the root it has the sign of the cell's start, beyond
    // it that of the cell's end.
    bool before(double lon) const { return lon < before_; }
    bool beyond(double lon) const { return lon > beyond_; }

private:
    double lo_, perDegree_, rhoLo_, certain_, root_, clearance_, before_, beyond_;
};

struct Bracket {
    double lo, hi, mid;
};

// The halvings as the estimate steers them where no midpoint falls inside
// the band around the line's root, each side taken without a branch. A
// midpoint inside the band would have become hi, leaving hi within the band,
// so a final bracket strictly around the band (lo before it, hi beyond it)
// proves the loop below takes these very halvings without an evaluation.
inline Bracket replayedBisection(const SignEstimate &estimate, const Cell &cell) {
    double lo = cell.start.lon, hi = cell.hi, mid = lo;
    for (int pass = 0; pass < kBisections; ++pass) {
        mid = (hi + lo) * 0.5;
        const bool before = estimate.before(mid);
        lo = before ? mid : lo;
        hi = before ? hi : mid;
    }
    return {lo, hi, mid};
}

// Bisects a cell whose end residuals have opposite signs and returns the
// last midpoint evaluated. The halvings are steered by the midpoints' signs
// alone, so a midpoint whose sign is certain from the straight line through
// the cell's ends, or from an approximate residual, needs no exact evaluation.
template <class Residual>
double bisect(const RowScan<Residual> &scan, const Cell &cell, const SignEstimate *estimate) {
    if (!(std::fabs(cell.rhoLo) >= kTinyResidual && std::fabs(cell.rhoHi) >= kTinyResidual)) estimate = nullptr;
    if (estimate) {
        const Bracket replayed = replayedBisection(*estimate, cell);
        if (estimate->before(replayed.lo) && estimate->beyond(replayed.hi)) return replayed.mid;
    }
    double lo = cell.start.lon, hi = cell.hi, mid = lo, rhoLo = cell.rhoLo;
    for (int pass = 0; pass < kBisections; ++pass) {
        mid = (hi + lo) * 0.5;
        // Where the line's root alone decides: the residuals at lo keep the
        // sign of the cell's start, so only the side of the midpoint matters.
        if (estimate) {
            const bool before = estimate->before(mid), beyond = estimate->beyond(mid);
            lo = before ? mid : lo;
            hi = beyond ? mid : hi;
            if (before || beyond) continue;
        }
        double rhoMid = 0;
        if (estimate) {
            rhoMid = estimate->interpolated(mid);
            if (rhoMid == 0 && cell.hi - cell.start.lon <= kNearNodeReach) {
                rhoMid = scan.nearNode(cell.start, mid);
                if (!(std::fabs(rhoMid) > scan.certainSign && std::fabs(rhoMid) < kInfinity)) rhoMid = 0;
            }
        }
        if (rhoMid == 0) {
            rhoMid = scan.at(nodeAt(mid));
            // A midpoint residual this small could make the plain product
            // rhoMid * rhoLo underflow, which the estimate's reasoning does not
            // follow: the cell is bisected again exactly as the plain scan does
            // (never seen in 127,388 bisections of random scenarios).
            if (estimate && rhoMid != 0 && !(std::fabs(rhoMid) >= kTinyResidual)) return bisect(scan, cell, nullptr);
        }
        if (rhoMid == 0) break;
        if (rhoMid * rhoLo < 0) {
            hi = mid;
        } else {
            lo = mid;
            rhoLo = rhoMid;
        }
    }
    return mid;
}

}  // namespace twostar
