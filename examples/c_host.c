/*
 * twostar_example: locate an emitter from one time- and frequency-difference
 * measurement through two geostationary satellites, from C.
 *
 * Traces both lines, prints what they look like, then asks for the fix and
 * compares it with where the emitter really is. Exits with 1 if there is no fix.
 */
#include <stdio.h>

#include <twostar.h>

#include "geostationary_scenario.h"

static const double kNoSolution = 999; /* all three fields of a missing solution */

static void printLine(const char *name, double *rows, int count) {
    const LineRow *line = (const LineRow *)rows;
    int twoCrossings = 0, i;
    if (count == 0) {
        printf("%-26s empty\n", name);
        return;
    }
    for (i = 0; i < count; ++i) twoCrossings += line[i].lonB != -1;
    printf("%-26s %4d rows (%d with two crossings), latitudes %.1f to %.1f\n", name, count, twoCrossings,
           line[0].lat, line[count - 1].lat);
}

/* Returns 1 when the solution exists. */
static int printSolution(const char *name, const GeoPoint *p, const GeoPoint *emitter) {
    if (p->lon == kNoSolution && p->lat == kNoSolution && p->height == kNoSolution) {
        printf("%-10s none\n", name);
        return 0;
    }
    printf("%-10s lon %10.6f, lat %10.6f, height %6.1f m: %.3f km from the emitter\n", name, p->lon, p->lat,
           p->height, distanceKm(p, emitter));
    return 1;
}

int main(void) {
    const ExampleScenario s = exampleScenario();
    SearchArea area = {-60, 60, 0, 150}; /* degrees; the area the fix searches, too */
    FixResult fix;
    double *rows = NULL;
    int count = 0, found;

    printf("emitter    lon %10.6f, lat %10.6f\n", s.emitter.lon, s.emitter.lat);
    printf("measured   target %.9f s, %.4f Hz; reference %.9f s, %.4f Hz\n", s.dtoTarget, s.dfoTarget, s.dtoRef,
           s.dfoRef);

    TwoStar_SCX(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area, s.dtoTarget, s.dtoRef, &rows,
                &count);
    printLine("time-difference line", rows, count);
    freeBuff(rows); /* the library's arrays go back to the library */

    TwoStar_PCX(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area, s.dfoTarget, s.dfoRef,
                s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &rows, &count);
    printLine("frequency-difference line", rows, count);
    freeBuff(rows);

    /* Note the order: target time, target frequency, reference time, reference frequency. */
    TwoStar_DTFO_DW(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, &area, s.dtoTarget, s.dfoTarget,
                    s.dtoRef, s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &fix);
    found = printSolution("primary", &fix.primary, &s.emitter);
    printSolution("secondary", &fix.secondary, &s.emitter);
    return found ? 0 : 1;
}
