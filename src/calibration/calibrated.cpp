#include "calibration/calibrated.h"

#include "calibration/calibrate.h"
#include "geodesy/constants.h"
#include "models/models.h"
#include "models/sigmas.h"

namespace twostar {

namespace {

struct AnchorPrediction {
    double path, doppler;  // metres, hertz
};

AnchorPrediction predictAnchor(const SatState &sat1, const SatState &sat2, const Calibration &c) {
    const Geometry g = makeGeometry(sat1, sat2, c.station1, c.station2, c.anchor.site);
    return {pathDifference(g.refSite, g), dopplerDifference(g.refSite, g, c.anchor.fUp, c.anchor.fDown)};
}

}  // namespace

Measurement calibratedMeasurement(const Measurement &m, const Calibration &c) {
    Measurement out = m;
    out.sat1 = corrected(m.sat1, c.correction, 0);
    out.sat2 = corrected(m.sat2, c.correction + 6, 0);
    const double t = c.anchor.secondsFromEpoch;
    const AnchorPrediction own = predictAnchor(corrected(c.anchor.sat1, c.correction, t),
                                               corrected(c.anchor.sat2, c.correction + 6, t), c);
    const AnchorPrediction here = predictAnchor(out.sat1, out.sat2, c);
    out.refSite = c.anchor.site;
    out.fUpRef = c.anchor.fUp;
    out.fDownRef = c.anchor.fDown;
    out.dtoRef = c.anchor.dto - (c.anchorTdoaResidual - (here.path - own.path)) / kSpeedOfLight;
    out.dfoRef = c.anchor.dfo - (c.anchorFdoaResidual - (here.doppler - own.doppler));
    return out;
}

bool usablePrior(const FixPrior &p) {
    // Written so that a height that is not a number fails.
    return (!p.calibration || usableCalibration(*p.calibration)) && kLowestHeight <= p.assumedHeight &&
           p.assumedHeight <= kHighestHeight && validDeviation(p.heightSigma);
}

}  // namespace twostar
