// The position-fix exports: C wrappers of the fix over a grid.
#include "fix/locate.h"
#include "twostar.h"

// Only the two points of the report reach the caller, so a missing solution shows as 999 in all
// three coordinates. They come straight from locate, without the reordering and duplicate check of
// settingsFix, so both may name one place.
extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_DTFO_DW(
    const SatState *sat1, const SatState *sat2, const GeoPoint *station1, const GeoPoint *station2,
    const GeoPoint *refSite, SearchArea *area, double dtoTarget, double dfoTarget, double dtoRef,
    double dfoRef, double fUpTarget, double fDownTarget, double fUpRef, double fDownRef,
    FixResult *fix) {
    using namespace twostar;
    if (!fix) return;
    *fix = {{0, 0, 0}, {0, 0, 0}};
    // The area is output only: its incoming values are not read, and it stays untouched when one
    // of these pointers is null.
    if (!sat1 || !sat2 || !station1 || !station2 || !refSite || !area) {
        const FixReport none = withoutSolutions(TWOSTAR_FIX_INVALID_INPUT);
        *fix = {none.primary.point, none.secondary.point};
        return;
    }
    *area = kStandardGrid.area;
    const Measurement measurement = {*sat1,     *sat2,     *station1, *station2,   *refSite,
                                     dtoTarget, dfoTarget, dtoRef,    dfoRef,      fUpTarget,
                                     fDownTarget, fUpRef,  fDownRef,  {0, 0, 0, 0}};
    // The rows alone, read as the line exports give them: these points are this function's for good.
    const FixReport report = locate(measurement, kStandardSettings, FixSearch::fixedAreaFix);
    *fix = {report.primary.point, report.secondary.point};
}

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_FIXS(const Measurement *measurement,
                                                      const FixSettings *settings, FixReport *report) {
    using namespace twostar;
    // A tracer local to the call, so the threads of TwoStar_FIXB do not share one.
    TracingInTurn inTurn;
    if (report) *report = settingsFix(measurement, settings, inTurn);
}

extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_FIX(const Measurement *measurement, const FixGrid *grid,
                                                     FixReport *report) {
    using namespace twostar;
    // A null grid means the standard one; the elevation mask is the standard one either way, so
    // another mask needs TwoStar_FIXS.
    const FixSettings settings = {grid ? *grid : kStandardGrid, kStandardSettings.elevationMask};
    TwoStar_FIXS(measurement, &settings, report);
}
