// What every sweep of the fix's standard grid computes alike: the longitude
// nodes with their cosines and sines, the rows' parallels and the gaps
// between them. Built once per process for each line's step and shared by
// every call; other grids keep the sweep's lazy tables.
#pragma once

#include <vector>

#include "geodesy/geodesy.h"
#include "lines/longitude_nodes.h"
#include "twostar.h"

namespace twostar {

struct GridTables {
    GridTables(const SearchArea &area, double step);

    LongitudeNodes nodes;             // every node's cosine and sine computed
    std::vector<Parallel> parallels;  // of the rows latMin, latMin + step, ... as the sweep adds them
    std::vector<double> gaps;         // rowGap from the row before, the first row's from itself
};

// The tables of area and step when they are, bit for bit, the standard
// grid's area and one of its two steps; else null. Thread-safe.
const GridTables *standardTables(const SearchArea &area, double step);

}  // namespace twostar
