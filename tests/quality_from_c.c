/* TwoStar_ERR called from C: the header's quality block is valid C and the
 * record arrives filled in, as the README shows it used. */
#include <math.h>
#include <stdio.h>

#include "twostar.h"

/* The program puts one fixed scenario with geostationary satellites through TwoStar_ERR and turns
   the filled record into an exit code: 0 when every check holds, 1 at the first that fails. The
   line is printed before the checks, so a failing run still shows its numbers. */
static SatState geostationary(double lonDeg, double vx, double vy, double vz) {
    const double radius = 42164172.0, lon = lonDeg * 0.017453292519943334;
    SatState s = {radius * cos(lon), radius * sin(lon), 0, vx, vy, vz};
    return s;
}

int main(void) {
    const SatState sat1 = geostationary(10.0, 0.4, -0.9, 2.6);
    const SatState sat2 = geostationary(12.5, -0.7, 0.6, -1.8);
    const GeoPoint station1 = {8.6, 50.1, 120}, station2 = {9.1, 49.7, 250};
    const GeoPoint refSite = {2.35, 48.85, 35};
    const GeoPoint solution = {21.0, 45.0, 0};
    const ErrorSigmas sigmas = {100e-9, 0.01, 0, 0}; /* 100 ns, 10 mHz */
    FixQuality q;
    TwoStar_ERR(&sat1, &sat2, &station1, &station2, &refSite, 2.1e-3, 35.2, 2.0e-3, 30.1, 14.25e9, 11.45e9,
                14.20e9, 11.40e9, &solution, &sigmas, &q);
    printf("status %d: crossing %.1f deg, ellipse %.0f x %.0f m at %.1f deg, cep50 %.0f m\n", q.status,
           q.crossingAngle, q.semiMajor, q.semiMinor, q.orientation, q.cep50);
    if (q.status != TWOSTAR_QUALITY_OK) return 1;
    /* Negating the whole condition makes a NaN axis fail too, since comparisons with NaN are
       false. */
    if (!(0 < q.semiMinor && q.semiMinor <= q.semiMajor && isfinite(q.semiMajor))) return 1;
    /* For a 2-D normal, CEP50 runs from 0.6745 of the larger sigma for a needle-thin ellipse to
       1.1774 for a circle. */
    if (!(0.67 * q.semiMajor < q.cep50 && q.cep50 < 1.18 * q.semiMajor)) return 1;
    if (!(0 <= q.orientation && q.orientation < 180 && 0 < q.crossingAngle && q.crossingAngle <= 90))
        return 1;
    return 0;
}
