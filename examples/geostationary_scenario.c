/*
 * A host sees only twostar.h, so the few lines of the measurement model that
 * generate the example's measurements are written out here, on the library's
 * ellipsoid and with its value of pi.
 */
#include "geostationary_scenario.h"

#include <math.h>

static const double kEquatorialRadius = 6378137.4;            /* m, the library's ellipsoid */
static const double kEccentricitySquared = 0.006694380069977785;
static const double kDegToRad = 0.017453292519943334;         /* with pi = 3.1415926535898 */
static const double kSpeedOfLight = 299792458.0;              /* m/s */
static const double kGeostationaryRadius = 42164172.0;        /* m from the Earth's centre */

/* Equipment delay and oscillator offset common to target and reference:
 * the reference calibration removes them. */
static const double kEquipmentDelay = 1.3e-6; /* s */
static const double kOscillatorOffset = 0.75; /* Hz */

typedef struct Vector {
    double x, y, z;
} Vector;

static Vector difference(Vector a, Vector b) {
    Vector d = {a.x - b.x, a.y - b.y, a.z - b.z};
    return d;
}

static double dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

static double length(Vector v) { return sqrt(dot(v, v)); }

static Vector unit(Vector v) {
    const double inverse = 1 / length(v);
    Vector u = {v.x * inverse, v.y * inverse, v.z * inverse};
    return u;
}

static Vector position(const SatState *s) {
    Vector p = {s->x, s->y, s->z};
    return p;
}

static Vector velocity(const SatState *s) {
    Vector v = {s->vx, s->vy, s->vz};
    return v;
}

static Vector geoToEcef(const GeoPoint *p) {
    const double lat = p->lat * kDegToRad, lon = p->lon * kDegToRad;
    const double s = sin(lat);
    const double n = kEquatorialRadius / sqrt(1 - s * kEccentricitySquared * s);
    Vector e = {cos(lon) * (n + p->height) * cos(lat), sin(lon) * (n + p->height) * cos(lat),
                (n * (1 - kEccentricitySquared) + p->height) * s};
    return e;
}

/* lonDeg, latDeg: sub-satellite point; velocity in m/s. */
static SatState geostationary(double lonDeg, double latDeg, double vx, double vy, double vz) {
    const double lon = lonDeg * kDegToRad, lat = latDeg * kDegToRad;
    SatState s = {kGeostationaryRadius * cos(lat) * cos(lon), kGeostationaryRadius * cos(lat) * sin(lon),
                  kGeostationaryRadius * sin(lat), vx, vy, vz};
    return s;
}

/* Path point -> satellite 2 -> station 2 minus point -> satellite 1 -> station 1, m. */
static double pathDifference(Vector e, const ExampleScenario *s) {
    const Vector p1 = position(&s->sat1), p2 = position(&s->sat2);
    return length(difference(p2, e)) + length(difference(p2, geoToEcef(&s->station2))) -
           length(difference(p1, e)) - length(difference(p1, geoToEcef(&s->station1)));
}

/* First-order Doppler shift via satellite 2 minus via satellite 1, Hz; a
 * satellite closing on a ground point raises the frequency. */
static double dopplerDifference(Vector e, const ExampleScenario *s, double fUp, double fDown) {
    const Vector p1 = position(&s->sat1), p2 = position(&s->sat2);
    const Vector v1 = velocity(&s->sat1), v2 = velocity(&s->sat2);
    const double up = dot(v2, unit(difference(e, p2))) - dot(v1, unit(difference(e, p1)));
    const double down = dot(v2, unit(difference(geoToEcef(&s->station2), p2))) -
                        dot(v1, unit(difference(geoToEcef(&s->station1), p1)));
    return (up * fUp + down * fDown) / kSpeedOfLight;
}

ExampleScenario exampleScenario(void) {
    ExampleScenario s = {
        geostationary(16.0, 0.04, 1.2, -0.8, 3.1),  /* north-south drift of a few m/s */
        geostationary(19.2, -0.02, -0.6, 1.1, -2.4),
        {13.4, 52.5, 40},  /* station 1 */
        {16.4, 48.2, 180}, /* station 2 */
        {12.5, 41.9, 20},  /* reference site */
        {51.4, 35.7, 0},   /* emitter */
        14.25e9, 11.45e9,  /* target carrier, up and down */
        14.20e9, 11.40e9,  /* reference carrier, up and down */
        0, 0, 0, 0};
    const Vector emitter = geoToEcef(&s.emitter), reference = geoToEcef(&s.refSite);
    s.dtoTarget = pathDifference(emitter, &s) / kSpeedOfLight + kEquipmentDelay;
    s.dtoRef = pathDifference(reference, &s) / kSpeedOfLight + kEquipmentDelay;
    s.dfoTarget = dopplerDifference(emitter, &s, s.fUpTarget, s.fDownTarget) + kOscillatorOffset;
    s.dfoRef = dopplerDifference(reference, &s, s.fUpRef, s.fDownRef) + kOscillatorOffset;
    return s;
}

double distanceKm(const GeoPoint *a, const GeoPoint *b) {
    return length(difference(geoToEcef(a), geoToEcef(b))) / 1000;
}
