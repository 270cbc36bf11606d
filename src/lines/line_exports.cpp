// The line exports and the release of the arrays they hand out.
#include <new>

#include "lines/lines.h"
#include "models/models.h"
#include "twostar.h"

namespace twostar {

void handOverEmpty(double **out, int *count) {
    if (out) *out = nullptr;
    if (count) *count = 0;
}

void handOver(const std::vector<LineRow> &rows, double **out, int *count) {
    if (rows.empty()) return handOverEmpty(out, count);
    const std::size_t doubles = 3 * rows.size();
    double *array = new (std::nothrow) double[doubles];
    if (!array) return handOverEmpty(out, count);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        array[3 * i] = rows[i].lat;
        array[3 * i + 1] = rows[i].lonA;
        array[3 * i + 2] = rows[i].lonB;
    }
    *out = array;
    *count = static_cast<int>(rows.size());
}

namespace {

template <class MakeResidual>
void traceExport(const SatState *sat1, const SatState *sat2, const GeoPoint *station1,
                 const GeoPoint *station2, const GeoPoint *refSite, const SearchArea *area,
                 const MakeResidual &makeResidual, double **rows, int *rowCount) {
    if (!sat1 || !sat2 || !station1 || !station2 || !refSite || !area || !rows || !rowCount)
        return handOverEmpty(rows, rowCount);
    try {
        const auto residual = makeResidual(makeGeometry(*sat1, *sat2, *station1, *station2, *refSite));
        handOver(traceLine(*area, residual), rows, rowCount);
    } catch (...) {
        // Only a failed allocation can land here; it must not cross the C boundary.
        handOverEmpty(rows, rowCount);
    }
}

}  // namespace
}  // namespace twostar

extern "C" {

TWOSTAR_API void TWOSTAR_CALL TwoStar_SCX(const SatState *sat1, const SatState *sat2,
                                          const GeoPoint *station1, const GeoPoint *station2,
                                          const GeoPoint *refSite, const SearchArea *area,
                                          double dtoTarget, double dtoRef, double **rows,
                                          int *rowCount) {
    using namespace twostar;
    traceExport(
        sat1, sat2, station1, station2, refSite, area,
        [&](const Geometry &g) { return TdoaResidual(g, dtoTarget, dtoRef); }, rows, rowCount);
}

TWOSTAR_API void TWOSTAR_CALL TwoStar_PCX(const SatState *sat1, const SatState *sat2,
                                          const GeoPoint *station1, const GeoPoint *station2,
                                          const GeoPoint *refSite, const SearchArea *area,
                                          double dfoTarget, double dfoRef, double fUpTarget,
                                          double fDownTarget, double fUpRef, double fDownRef,
                                          double **rows, int *rowCount) {
    using namespace twostar;
    traceExport(
        sat1, sat2, station1, station2, refSite, area,
        [&](const Geometry &g) {
            return FdoaResidual(g, dfoTarget, dfoRef, fUpTarget, fDownTarget, fUpRef, fDownRef);
        },
        rows, rowCount);
}

TWOSTAR_API void TWOSTAR_CALL freeBuff(double *p) { delete[] p; }

}  // extern "C"
