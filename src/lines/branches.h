// A traced line as the straight pieces of its branches. Rows of constant
// latitude sample a line well where it runs north-south; where it runs
// closer to east-west, consecutive crossings lie far apart and the straight
// join between them is no image of the line. There the line is traced also
// by columns of constant longitude, inside the strip between the two rows the
// join connects: the branch cannot leave that strip without crossing a row.
#pragma once

#include <vector>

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

// The pieces of the branches of a line traced over area by rows step
// degrees apart (as traceLine gives them, rising latitude). The crossings of
// two adjacent rows are joined in west-to-east order, or, where the rows hold
// one and two, the nearest two; the two crossings of a row that no join
// reaches from below (from above) are joined through the strip below (above)
// it, where the line turns. A join spanning more than step degrees of
// longitude is traced across the columns between its ends, a step or less
// apart, each sampled by bisection between the strip's rows; only
// consecutive samples are joined, so a join that is no branch leaves no
// piece where no column finds the line. The work beyond the rows is
// proportional to the longitude such joins span.
std::vector<LinePiece> branchPieces(const SearchArea &area, double step, const std::vector<LineRow> &rows,
                                    const TdoaResidual &residual);
std::vector<LinePiece> branchPieces(const SearchArea &area, double step, const std::vector<LineRow> &rows,
                                    const FdoaResidual &residual);

}  // namespace twostar
