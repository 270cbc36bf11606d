/*
 * Holds the longitude nodes, parallels and row gaps of the standard area, computed once for each
 * of its two steps. standardTables compares area and step bit for bit and returns the matching
 * table, which the constructor fills on first request. Other grids get null.
 */
#include "lines/grid_tables.h"

#include <bit>
#include <cstdint>

#include "lines/anchors.h"
#include "lines/lines.h"

namespace twostar {

namespace {

constexpr FixGrid kStandardGrid = TWOSTAR_STANDARD_GRID;

// Equal bits: -0.0 gives other nodes' signs than 0.0, and NaN is no grid.
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool isStandardArea(const SearchArea &a) {
    const SearchArea &s = kStandardGrid.area;
    return sameBits(a.latMin, s.latMin) && sameBits(a.latMax, s.latMax) && sameBits(a.lonMin, s.lonMin) &&
           sameBits(a.lonMax, s.lonMax);
}

}  // namespace

GridTables::GridTables(const SearchArea &area, double step) : nodes(area.lonMin, area.lonMax, step) {
    nodes.computeAll();
    Parallel previous = parallelAt(area.latMin, 0);
    // The sweep's own latitude loop.
    for (double lat = area.latMin; lat <= area.latMax; lat = lat + step) {
        const Parallel row = parallelAt(lat, 0);
        parallels.push_back(row);
        // The first gap is 0, as previous starts on the same parallel; gap i leads from row i - 1
        // to row i.
        gaps.push_back(rowGap(previous, row));
        previous = row;
        // A step too small to change lat would otherwise repeat this row for ever.
        if (lat + step == lat) break;
    }
}

const GridTables *standardTables(const SearchArea &area, double step) {
    if (!isStandardArea(area)) return nullptr;
    if (sameBits(step, kStandardGrid.tdoaStep)) {
        // Lives until the program ends, so the returned pointer stays valid and is not the
        // caller's to delete.
        static const GridTables tdoa(kStandardGrid.area, kStandardGrid.tdoaStep);
        return &tdoa;
    }
    if (sameBits(step, kStandardGrid.fdoaStep)) {
        static const GridTables fdoa(kStandardGrid.area, kStandardGrid.fdoaStep);
        return &fdoa;
    }
    return nullptr;
}

}  // namespace twostar
