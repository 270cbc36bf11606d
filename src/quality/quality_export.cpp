// The fix-quality export.
#include "quality/assess.h"
#include "twostar.h"

// Turns the caller's pointers into the values assessFix works on: the satellites, stations and
// reference site become one Geometry, the loose doubles a Measurements and a Carriers, both filled
// by position, so their order must match those structs.
extern "C" TWOSTAR_API void TWOSTAR_CALL TwoStar_ERR(const SatState *sat1, const SatState *sat2,
                                                     const GeoPoint *station1, const GeoPoint *station2,
                                                     const GeoPoint *refSite, double dtoTarget,
                                                     double dfoTarget, double dtoRef, double dfoRef,
                                                     double fUpTarget, double fDownTarget, double fUpRef,
                                                     double fDownRef, const GeoPoint *point,
                                                     const ErrorSigmas *sigmas, FixQuality *quality) {
    using namespace twostar;
    // Comes first because the invalid-input branch below already writes through quality.
    if (!quality) return;
    if (!sat1 || !sat2 || !station1 || !station2 || !refSite || !point || !sigmas) {
        *quality = unresolvedQuality(TWOSTAR_QUALITY_INVALID_INPUT);
        // Leaving here keeps the dereferences below from meeting a null pointer.
        return;
    }
    *quality = assessFix(makeGeometry(*sat1, *sat2, *station1, *station2, *refSite),
                         {dtoTarget, dfoTarget, dtoRef, dfoRef}, {fUpTarget, fDownTarget, fUpRef, fDownRef},
                         *point, *sigmas);
}
