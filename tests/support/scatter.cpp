/*
 * Measures how far simulated fixes land from the truth and how they spread.
 */
#include "support/scatter.h"

#include "geodesy/geodesy.h"
#include "models/vector3.h"
#include "quality/assess.h"

namespace twostar::testing {

EastNorth offset(const GeoPoint &fix, const GeoPoint &truth) {
    // The straight difference vector is projected on the truth's own axes; its vertical part is
    // dropped.
    const EcefVector d = minus(geoToEcef(fix), geoToEcef(truth));
    const HorizontalFrame frame = horizontalFrame(truth);
    return {dot(d, frame.east), dot(d, frame.north)};
}

Symmetric2 sampleCovariance(const std::vector<EastNorth> &offsets) {
    double east = 0, north = 0;
    for (const EastNorth &o : offsets) east += o.east, north += o.north;
    const double n = static_cast<double>(offsets.size());
    east /= n, north /= n;
    Symmetric2 c{0, 0, 0};
    for (const EastNorth &o : offsets) {
        c.xx += (o.east - east) * (o.east - east);
        c.xy += (o.east - east) * (o.north - north);
        c.yy += (o.north - north) * (o.north - north);
    }
    // Dividing by n - 1 allows for the mean being taken from the same offsets, so at least two are
    // needed: easts of 1 and 3 give 2 / 1 = 2.
    return {c.xx / (n - 1), c.xy / (n - 1), c.yy / (n - 1)};
}

}  // namespace twostar::testing
