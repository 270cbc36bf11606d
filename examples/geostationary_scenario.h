/*
 * The scenario the example hosts share: two geostationary satellites 3.2
 * degrees apart with station-keeping drift, stations in Europe, a reference
 * emitter in Rome and a target emitter near Tehran, with the four
 * measurements a receiving site would make, generated here from the same
 * measurement model the library inverts.
 */
#ifndef GEOSTATIONARY_SCENARIO_H
#define GEOSTATIONARY_SCENARIO_H

#include <twostar.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ExampleScenario {
    SatState sat1, sat2;
    GeoPoint station1, station2; /* receiving satellite 1 and 2 */
    GeoPoint refSite, emitter;   /* the emitter is what the hosts locate */
    double fUpTarget, fDownTarget, fUpRef, fDownRef; /* carrier frequencies, Hz */
    double dtoTarget, dtoRef; /* measured time differences, s */
    double dfoTarget, dfoRef; /* measured frequency differences, Hz */
} ExampleScenario;

/* The scenario with its measurements. */
ExampleScenario exampleScenario(void);

/* Straight-line distance between two points, kilometres. */
double distanceKm(const GeoPoint *a, const GeoPoint *b);

#ifdef __cplusplus
}
#endif

#endif
