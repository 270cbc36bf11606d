/* The public header compiles as strict C, and a C program calls the exports. */
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "twostar.h"

static int noSolution(const GeoPoint *p) { return p->lon == 999 && p->lat == 999 && p->height == 999; }

int main(void) {
    const SatState sat = {42164172.0, 0, 0, 0, 0, 0};
    const GeoPoint site = {0, 0, 0};
    const SearchArea inverted = {10, 0, 0, 150}; /* latMin > latMax: no rows */
    double unused = 0;
    double *rows = &unused;
    int count = -1;
    FixResult fix = {{0, 0, 0}, {0, 0, 0}};
    int failures = 0;

    /* Plain doubles in the documented order, nothing in between. */
    failures += sizeof(GeoPoint) != 3 * sizeof(double);
    failures += sizeof(SatState) != 6 * sizeof(double);
    failures += sizeof(SearchArea) != 4 * sizeof(double);
    failures += sizeof(LineRow) != 3 * sizeof(double);
    failures += sizeof(FixResult) != 6 * sizeof(double);
    failures += offsetof(FixResult, secondary) != 3 * sizeof(double);
    failures += offsetof(LineRow, lonB) != 2 * sizeof(double);
    failures += sizeof(CountedRow) != 4 * sizeof(double);
    failures += offsetof(CountedRow, crossings) != 3 * sizeof(double);

    TwoStar_SCX(&sat, &sat, &site, &site, &site, &inverted, 0, 0, &rows, &count);
    failures += count != 0 || rows != NULL;
    rows = &unused;
    count = -1;
    TwoStar_PCX(&sat, &sat, &site, &site, &site, &inverted, 0, 0, 1, 1, 1, 1, &rows, &count);
    failures += count != 0 || rows != NULL;
    freeBuff(rows);

    {
        /* The counted lines: a reference site on a node at -1 with equal measurements puts
           a zero of both residuals there, a crossing the plain lines' -1 would hide. */
        const SatState sat1 = {41523603.5, 7321731.6, 0, 0.4, -0.9, 2.6};
        const SatState sat2 = {41135551.7, 9128434.6, 0, -0.7, 0.6, -1.8};
        const GeoPoint station1 = {8.6, 50.1, 120}, station2 = {9.1, 49.7, 250};
        const GeoPoint onNode = {-1, 45, 0};
        const SearchArea row = {45, 45, -1, 1};
        const CountedRow *counted;
        TwoStar_SCXN(&sat1, &sat2, &station1, &station2, &onNode, &row, 1e-3, 1e-3, &rows, &count);
        counted = (const CountedRow *)rows;
        failures += count != 1 || counted[0].lonA != -1 || counted[0].crossings != 1 || counted[0].lonB == counted[0].lonB;
        freeBuff(rows);
        TwoStar_PCXN(&sat1, &sat2, &station1, &station2, &onNode, &row, 5, 5, 14e9, 11e9, 14e9, 11e9, &rows, &count);
        counted = (const CountedRow *)rows;
        failures += count < 1 || counted[0].lonA != -1;
        freeBuff(rows);
        TwoStar_SCX(&sat1, &sat2, &station1, &station2, &onNode, &row, 1e-3, 1e-3, &rows, &count);
        failures += count != 0 || rows != NULL;
        TwoStar_PCXN(&sat, &sat, &site, &site, &site, &inverted, 0, 0, 1, 1, 1, 1, &rows, &count);
        failures += count != 0 || rows != NULL;
    }

    TwoStar_DTFO_DW(NULL, &sat, &site, &site, &site, NULL, 0, 0, 0, 0, 1, 1, 1, 1, &fix);
    failures += !noSolution(&fix.primary) || !noSolution(&fix.secondary);

    {
        /* The standard grid's initializer is plain C; a grid with no rows is refused. */
        const FixGrid standard = TWOSTAR_STANDARD_GRID;
        FixGrid empty = standard;
        Measurement m;
        FixReport report;
        MultiFix combined;
        empty.area.latMin = 70;
        failures += standard.tdoaStep != 0.1 || standard.area.lonMax != 150;
        memset(&m, 0, sizeof m);
        m.sat1 = sat;
        m.sat2 = sat;
        TwoStar_FIX(&m, &empty, &report);
        failures += report.primary.status != TWOSTAR_FIX_INVALID_INPUT || !noSolution(&report.primary.point);
        TwoStar_MULTI(&m, 0, NULL, &combined, NULL);
        failures += combined.status != TWOSTAR_MULTI_INVALID_INPUT || !noSolution(&combined.position);
    }
    {
        /* The settings' initializer is plain C too; a mask beyond the zenith is refused. */
        FixSettings settings = TWOSTAR_STANDARD_SETTINGS;
        Measurement m;
        FixReport report;
        failures += settings.elevationMask != 0 || settings.grid.fdoaStep != 0.3;
        settings.elevationMask = 91;
        memset(&m, 0, sizeof m);
        TwoStar_FIXS(&m, &settings, &report);
        failures += report.primary.status != TWOSTAR_FIX_INVALID_INPUT;
        /* The batch of one on two threads: the same refusal. */
        memset(&report, 0, sizeof report);
        TwoStar_FIXB(&m, 1, &settings, 2, &report);
        failures += report.primary.status != TWOSTAR_FIX_INVALID_INPUT;
        /* The fix on two threads: the same refusal. */
        memset(&report, 0, sizeof report);
        TwoStar_FIXP(&m, &settings, &report);
        failures += report.primary.status != TWOSTAR_FIX_INVALID_INPUT;
        failures += strcmp(TwoStar_NAME(TWOSTAR_STATUS_FIX, report.primary.status), "invalidInput") != 0;
        failures += strcmp(TwoStar_NAME(TWOSTAR_STATUS_FIX, TWOSTAR_FIX_SAME_AS_PRIMARY), "sameAsPrimary") != 0;
    }
    {
        /* A measurement never filled in: both satellites at the Earth's centre. */
        Measurement m;
        CheckFinding findings[TWOSTAR_CHECK_MAX_FINDINGS];
        char text[16];
        int count = -1;
        memset(&m, 0, sizeof m);
        TwoStar_CHECK(&m, NULL, findings, TWOSTAR_CHECK_MAX_FINDINGS, &count);
        failures += count < 1 || findings[0].code != TWOSTAR_CHECK_SAT1_RADIUS;
        failures += findings[0].severity != TWOSTAR_SEVERITY_ERROR || findings[0].fitsAs != 0;
        failures += strcmp(TwoStar_NAME(TWOSTAR_STATUS_CHECK, findings[0].code), "sat1Radius") != 0;
        /* The sentence is cut to the buffer; the length it needs comes back. */
        failures += TwoStar_EXPLAIN(&findings[0], text, sizeof text) <= (int)sizeof text;
        failures += strlen(text) != sizeof text - 1;
        TwoStar_CHECK(NULL, NULL, findings, 1, &count);
        failures += count != 1 || findings[0].code != TWOSTAR_CHECK_NULL_MEASUREMENT;
    }
    {
        /* The combined fix with settings and an alternative; more measurements
           than it combines are refused on both, null settings and a null
           alternative are allowed. */
        Measurement *many = calloc(TWOSTAR_MULTI_MAX_MEASUREMENTS + 1, sizeof *many);
        MultiFix combined, alternative;
        MeasurementFit fit;
        failures += many == NULL;
        if (many) {
            TwoStar_MULTIS(many, TWOSTAR_MULTI_MAX_MEASUREMENTS + 1, NULL, &combined, &alternative, NULL);
            failures += combined.status != TWOSTAR_MULTI_INVALID_INPUT;
            failures += alternative.status != TWOSTAR_MULTI_INVALID_INPUT || !noSolution(&alternative.position);
            TwoStar_MULTIS(many, 1, NULL, &combined, NULL, &fit); /* sigmas 0: nothing to weight by */
            failures += combined.status != TWOSTAR_MULTI_INVALID_INPUT || fit.outlier != 0;
            free(many);
        }
        failures += strcmp(TwoStar_NAME(TWOSTAR_STATUS_MULTI, TWOSTAR_MULTI_AMBIGUOUS), "ambiguous") != 0;
    }
#ifdef TWOSTAR_TEST_MEASURE
    {
        /* The measurement's records from C; an empty recording is refused. */
        const float sample[2] = {1, 0};
        const MeasureSettings settings = {1e6, 0, 0, 0, 0, 0, 0, 0, 0};
        MeasureResult result;
        result.status = -1;
        TwoStar_MEASURE(sample, sample, 0, &settings, &result, NULL);
        failures += result.status != TWOSTAR_MEASURE_INVALID_INPUT;
        failures += strcmp(TwoStar_NAME(TWOSTAR_STATUS_MEASURE, result.status), "invalidInput") != 0;
    }
#endif
    return failures != 0;
}
