// The line exports and the release of the arrays they hand out.
#include <cstring>
#include <new>

#include "lines/lines.h"
#include "models/models.h"
#include "twostar.h"

namespace twostar {

// Tests each pointer by itself, because traceExport also calls this when one of the two is the
// null argument it is rejecting.
void handOverEmpty(double **out, int *count) {
    if (out) *out = nullptr;
    if (count) *count = 0;
}

namespace {

// Hands over the rows that keep(row) lets through as the records
// record(row), their doubles back to back.
template <class Keep, class MakeRecord>
void handOverRecords(const std::vector<TracedRow> &rows, double **out, int *count, const Keep &keep,
                     const MakeRecord &record) {
    using Record = decltype(record(rows.front()));
    // Doubles per record, the stride of the array: 3 for LineRow, 4 for CountedRow. The decltype
    // above does not evaluate rows.front(), so an empty vector is no problem there.
    constexpr std::size_t kFields = sizeof(Record) / sizeof(double);
    // The division above truncates. With a size that is no whole number of doubles, the stride
    // would be too short and each memcpy would run into the next record or past the end of the
    // array.
    static_assert(sizeof(Record) == kFields * sizeof(double), "a record of doubles only");
    if (rows.empty()) return handOverEmpty(out, count);
    // Sized for every row, since keep has not run yet: 100 rows of 3 doubles take 300, and if 40
    // are dropped only the first 180 are written. The count tells the caller where the data ends.
    double *array = new (std::nothrow) double[kFields * rows.size()];
    if (!array) return handOverEmpty(out, count);
    std::size_t kept = 0;
    for (const TracedRow &row : rows)
        if (keep(row)) {
            const Record r = record(row);
            // The offset uses kept before its increment, so the third kept LineRow fills doubles 6
            // to 8.
            std::memcpy(array + kFields * kept++, &r, sizeof r);
        }
    // When keep rejects every row, the array is released here, so an empty line reaches the caller
    // as null with count 0.
    if (kept == 0) {
        delete[] array;
        return handOverEmpty(out, count);
    }
    *out = array;
    *count = static_cast<int>(kept);
}

}  // namespace

// The filter looks at the exported form, not at crossings(): a lone crossing at exactly -1 is
// dropped, while a row with crossings at -1 and 5 stays.
void handOver(const std::vector<TracedRow> &rows, double **out, int *count) {
    handOverRecords(
        rows, out, count, [](const TracedRow &row) { return !readsAsEmpty(exportedRow(row)); },
        [](const TracedRow &row) { return exportedRow(row); });
}

// Keeps every row, as the fourth field tells how many slots count. lonB goes out unconverted: one
// crossing at 20 on latitude 10 gives 10, 20, NaN, 1, where handOver would write -1 for the NaN.
void handOverCounted(const std::vector<TracedRow> &rows, double **out, int *count) {
    handOverRecords(rows, out, count, [](const TracedRow &) { return true; }, [](const TracedRow &row) {
        return CountedRow{row.lat, row.lonA, row.lonB, static_cast<double>(row.crossings())};
    });
}

namespace {

using HandOver = void (*)(const std::vector<TracedRow> &, double **, int *);

// The path shared by all four line exports. The type makeResidual returns selects the traceLine
// overload, and hand selects the record layout.
template <class MakeResidual>
void traceExport(const SatState *sat1, const SatState *sat2, const GeoPoint *station1,
                 const GeoPoint *station2, const GeoPoint *refSite, const SearchArea *area,
                 const MakeResidual &makeResidual, HandOver hand, double **rows, int *rowCount) {
    // Comes first because everything below dereferences these pointers, onTheEarth(*area)
    // included.
    if (!sat1 || !sat2 || !station1 || !station2 || !refSite || !area || !rows || !rowCount)
        return handOverEmpty(rows, rowCount);
    // A row beyond a pole or a second turn is no place on the Earth, and
    // without these limits the work of a call would have none.
    if (!onTheEarth(*area)) return handOverEmpty(rows, rowCount);
    // Both hand functions write the out-pointers as their last step, so an exception on the way
    // leaves no array behind for the handler to release.
    try {
        const auto residual = makeResidual(makeGeometry(*sat1, *sat2, *station1, *station2, *refSite));
        hand(traceLine(*area, residual), rows, rowCount);
    } catch (...) {
        // Only a failed allocation can land here; it must not cross the C boundary.
        handOverEmpty(rows, rowCount);
    }
}

void traceTdoaExport(const SatState *sat1, const SatState *sat2, const GeoPoint *station1,
                     const GeoPoint *station2, const GeoPoint *refSite, const SearchArea *area, double dtoTarget,
                     double dtoRef, HandOver hand, double **rows, int *rowCount) {
    // Capturing by reference is enough, since traceExport calls the lambda before it returns.
    traceExport(
        sat1, sat2, station1, station2, refSite, area,
        [&](const Geometry &g) { return TdoaResidual(g, dtoTarget, dtoRef); }, hand, rows, rowCount);
}

void traceFdoaExport(const SatState *sat1, const SatState *sat2, const GeoPoint *station1,
                     const GeoPoint *station2, const GeoPoint *refSite, const SearchArea *area, double dfoTarget,
                     double dfoRef, double fUpTarget, double fDownTarget, double fUpRef, double fDownRef,
                     HandOver hand, double **rows, int *rowCount) {
    traceExport(
        sat1, sat2, station1, station2, refSite, area,
        [&](const Geometry &g) {
            return FdoaResidual(g, dfoTarget, dfoRef, fUpTarget, fDownTarget, fUpRef, fDownRef);
        },
        hand, rows, rowCount);
}

}  // namespace
}  // namespace twostar

extern "C" {

TWOSTAR_API void TWOSTAR_CALL TwoStar_SCX(const SatState *sat1, const SatState *sat2,
                                          const GeoPoint *station1, const GeoPoint *station2,
                                          const GeoPoint *refSite, const SearchArea *area,
                                          double dtoTarget, double dtoRef, double **rows,
                                          int *rowCount) {
    twostar::traceTdoaExport(sat1, sat2, station1, station2, refSite, area, dtoTarget, dtoRef, twostar::handOver,
                             rows, rowCount);
}

TWOSTAR_API void TWOSTAR_CALL TwoStar_SCXN(const SatState *sat1, const SatState *sat2,
                                           const GeoPoint *station1, const GeoPoint *station2,
                                           const GeoPoint *refSite, const SearchArea *area,
                                           double dtoTarget, double dtoRef, double **rows,
                                           int *rowCount) {
    twostar::traceTdoaExport(sat1, sat2, station1, station2, refSite, area, dtoTarget, dtoRef,
                             twostar::handOverCounted, rows, rowCount);
}

TWOSTAR_API void TWOSTAR_CALL TwoStar_PCX(const SatState *sat1, const SatState *sat2,
                                          const GeoPoint *station1, const GeoPoint *station2,
                                          const GeoPoint *refSite, const SearchArea *area,
                                          double dfoTarget, double dfoRef, double fUpTarget,
                                          double fDownTarget, double fUpRef, double fDownRef,
                                          double **rows, int *rowCount) {
    twostar::traceFdoaExport(sat1, sat2, station1, station2, refSite, area, dfoTarget, dfoRef, fUpTarget,
                             fDownTarget, fUpRef, fDownRef, twostar::handOver, rows, rowCount);
}

TWOSTAR_API void TWOSTAR_CALL TwoStar_PCXN(const SatState *sat1, const SatState *sat2,
                                           const GeoPoint *station1, const GeoPoint *station2,
                                           const GeoPoint *refSite, const SearchArea *area,
                                           double dfoTarget, double dfoRef, double fUpTarget,
                                           double fDownTarget, double fUpRef, double fDownRef,
                                           double **rows, int *rowCount) {
    twostar::traceFdoaExport(sat1, sat2, station1, station2, refSite, area, dfoTarget, dfoRef, fUpTarget,
                             fDownTarget, fUpRef, fDownRef, twostar::handOverCounted, rows, rowCount);
}

// The arrays come from new[] in handOverRecords, so they must be released here and not with free()
// or a plain delete. Passing the null of an empty line does nothing.
TWOSTAR_API void TWOSTAR_CALL freeBuff(double *p) { delete[] p; }

}  // extern "C"
