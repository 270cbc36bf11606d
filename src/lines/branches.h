// A traced line as its branches. Rows of constant latitude sample a line
// well where it runs north-south; where it runs closer to east-west,
// consecutive crossings lie far apart and the straight join between them
// stands for the line only as far as the strip between the two rows goes:
// the branch cannot leave that strip without crossing a row. There the line
// can be traced also by columns of constant longitude, inside that strip.
#pragma once

#include <cstddef>
#include <vector>

#include "lines/lines.h"
#include "models/models.h"
#include "twostar.h"

namespace twostar {

// A sample of a line, in plane degrees and the area's own longitudes.
struct PlanePoint {
    double lon, lat;
};

// A straight piece of a line between two of its samples.
struct LinePiece {
    PlanePoint from, to;
};

// Two crossings of rows that one branch of the line joins without leaving
// the latitudes low..high.
struct BranchJoin {
    PlanePoint from, to;
    double low, high;
};

// The joins that start at row i of a line traced over area by rows step
// degrees apart (rows as traceLine gives them, rising latitude): the turn
// below the row, the joins to the next row and the turn above it, in that
// order, so that row by row neither bound of the joins' strips ever falls.
// The crossings of two adjacent rows are joined in west-to-east order, or,
// where the rows hold one and two, the nearest two; the two crossings of a
// row that no join reaches from below (from above) are joined through the
// strip below (above) it, where the line turns, unless that strip leaves the
// area. Each join depends on the neighbouring rows alone.
struct RowJoins {
    int count = 0;
    BranchJoin joins[3];
};
RowJoins rowJoins(const SearchArea &area, double step, const std::vector<TracedRow> &rows, std::size_t i);

// The joins of all rows, in that order, whose strips reach into latitudes
// south..north.
std::vector<BranchJoin> branchJoins(const SearchArea &area, double step, const std::vector<TracedRow> &rows, double south,
                                    double north);

// Whether a join spans more than step degrees of longitude: the line runs
// closer to east-west than to north-south there.
bool runsAlongRows(const BranchJoin &join, double step);

// How many columns traceAcrossColumns samples for a join: none where it
// spans step degrees of longitude or less.
double columnsAcross(const BranchJoin &join, double step);

// The pieces of a join traced across the columns between its ends, spread
// evenly at most step apart, each sampled by bisection between the strip's
// latitudes; only consecutive samples are joined, so a join that is no
// branch leaves no piece where no column finds the line. Appended to pieces.
void traceAcrossColumns(const BranchJoin &join, double step, const TdoaResidual &residual,
                        std::vector<LinePiece> &pieces);
void traceAcrossColumns(const BranchJoin &join, double step, const FdoaResidual &residual,
                        std::vector<LinePiece> &pieces);

}  // namespace twostar
