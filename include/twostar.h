/*
 * twostar: locate a ground emitter from one signal relayed by two satellites.
 *
 * Every function is plain C, returns nothing and delivers its results through
 * out-parameters. The only failure signals are an empty line (row count 0 and
 * a null row array) and the no-solution sentinel 999 of a fix.
 *
 * Units at this interface: degrees (longitude east, latitude north), metres,
 * seconds, metres per second. Frequencies and frequency differences share one
 * common unit; the lines accept any unit, the fix needs hertz.
 *
 * Threads: the library keeps no state between calls (tables it makes once
 * and keeps, the standard grid's and FFTW's plans, change no result); calls
 * that do not share out-parameters may run concurrently. Only TwoStar_FIXB
 * and TwoStar_FIXP start threads, and they end with the call.
 *
 * Accuracy and reproducibility: every result is computed in IEEE double
 * precision in one fixed order of operations, without fused multiply-adds,
 * so the same inputs give the same bits on every run, thread and machine with
 * an IEEE double and a correctly rounding square root (the trigonometric
 * functions are the C library's). The ellipsoid is the library's own: a =
 * 6378137.4 m, e = 0.081819191330505, and pi = 3.1415926535898 wherever
 * degrees become radians; conversions agree with GeographicLib's on that
 * ellipsoid within 1e-7 m near the surface and 1e-11 degrees up to 89.9
 * degrees of latitude, the difference being that pi (tests/data/). A fix from exact
 * measurements lands within about 1e-11 degrees of the emitter where its
 * lines cross at 20 degrees or more; its error from measurement noise is
 * what TwoStar_ERR gives. The lines' rows and crossings are exactly those
 * of a scan of every cell, which tests/reference/ writes out plainly.
 *
 * Statuses: each family of statuses (quality, fix, combined fix, check
 * codes, measurement, orbits, calibration) numbers its own values;
 * TwoStar_NAME names any of them.
 */
#ifndef TWOSTAR_H
#define TWOSTAR_H

#define TWOSTAR_VERSION_MAJOR 1
#define TWOSTAR_VERSION_MINOR 2
#define TWOSTAR_VERSION_PATCH 0

#if defined(_WIN32)
#  if defined(TWOSTAR_BUILDING)
#    define TWOSTAR_API __declspec(dllexport)
#  else
#    define TWOSTAR_API __declspec(dllimport)
#  endif
#  define TWOSTAR_CALL __cdecl
#else
#  define TWOSTAR_API __attribute__((visibility("default")))
#  define TWOSTAR_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A point on or above the ellipsoid. */
typedef struct GeoPoint {
    double lon;    /* longitude, degrees east; results lie in (-180, 180] */
    double lat;    /* latitude, degrees north */
    double height; /* metres above the ellipsoid */
} GeoPoint;

/* A satellite's state in the Earth-centred, Earth-fixed frame. */
typedef struct SatState {
    double x, y, z;    /* position, metres */
    double vx, vy, vz; /* velocity, metres per second */
} SatState;

/* The part of the Earth's surface a line is traced in. */
typedef struct SearchArea {
    double latMin, latMax; /* degrees */
    double lonMin, lonMax; /* degrees */
} SearchArea;

/* One latitude row of a traced line. -1 marks an absent crossing, so a
 * crossing at exactly -1 cannot be told from none (CountedRow can). */
typedef struct LineRow {
    double lat;  /* degrees */
    double lonA; /* first crossing longitude, degrees */
    double lonB; /* second crossing longitude, degrees, or -1 */
} LineRow;

/* One latitude row of a traced line with its number of crossings: every
 * longitude, -1 included, is a crossing. */
typedef struct CountedRow {
    double lat;       /* degrees */
    double lonA;      /* first crossing longitude, degrees */
    double lonB;      /* second crossing longitude, degrees; NaN where
                         crossings is 1 */
    double crossings; /* 1 or 2 */
} CountedRow;

/* The two solutions of a fix; 999 in all three fields marks "no solution". */
typedef struct FixResult {
    GeoPoint primary;
    GeoPoint secondary;
} FixResult;

/*
 * TwoStar_SCX: trace the time-difference line.
 *
 * Sweeps rows of constant latitude latMin, latMin + 0.1, ... <= latMax over
 * longitudes lonMin ... lonMax in 0.1-degree cells, on the ellipsoid surface,
 * and records up to two crossings per row where
 *   (path difference at the point - path difference at refSite)
 *     - (dtoTarget - dtoRef) * c
 * changes sign or is zero. The path difference is the length of the path
 * point -> satellite 2 -> station 2 minus that of point -> satellite 1 ->
 * station 1. A crossing in the last cell may lie up to one cell beyond lonMax.
 *
 * Rows and cells come by repeated addition of the step, not by multiples of
 * it, so their values are the rounded sums: the last row of latitudes
 * -60..60 is 59.900000000001164, not 59.9. A crossing is a node or the last
 * of six bisection midpoints of its cell.
 *
 *   sat1, sat2         read; only the positions are used
 *   station1, station2 read; the stations receiving satellite 1 and 2
 *   refSite            read; the reference emitter's site
 *   area               read; latitudes within -90..90, any longitudes with
 *                      lonMax - lonMin <= 360 (e.g. 170..200 across the
 *                      antimeridian)
 *   dtoTarget, dtoRef  seconds: arrival via satellite 2 minus via satellite 1
 *   rows               written: the row array (LineRow records back to back,
 *                      3 * rowCount doubles) or NULL when there are no rows
 *   rowCount           written: the number of rows
 *
 * The row array belongs to the caller, who releases it with freeBuff and by
 * no other means. Rows come in rising latitude; lonB is -1 where a row has one
 * crossing. A crossing at exactly -1 is therefore indistinguishable from
 * none: a row whose crossings all lie there is left out, one whose first
 * lies there shows an empty first slot, and one whose second lies there
 * reads as a row of one (TwoStar_SCXN tells them apart).
 *
 * An empty line comes from a null input pointer, an area with latMin >
 * latMax, lonMin >= lonMax or a bound that is not finite, an area beyond
 * the poles (latMin < -90 or latMax > 90) or wider than a turn (lonMax -
 * lonMin > 360), where a row would be no place on the Earth, and a failed
 * allocation. A null out-pointer is skipped, the other receives the empty
 * line.
 *
 * Work: at most rows * (cells + 42) evaluations of the residual, rows and
 * cells (per row) those of the sweep: each of a row's cells + 1 nodes once,
 * the two ends of the cell a crossing is expected in and three nodes before
 * it once more where that guess fails, and two bisections of at most 18
 * evaluations each. Latitudes -90..90 make 1801 rows; a turn of longitudes
 * makes 3600 or 3601 cells, and up to 3840 where the longitudes are so large
 * (beyond 1e12) that the added step rounds shorter: at most 1801 * 3882 =
 * 6,991,482 evaluations. Cells that cannot hold a crossing are stepped over,
 * so a line typically costs a few evaluations a row, and every cell only
 * where the geometry defeats the bound that proves them empty.
 *
 * Example:
 *   double *rows = NULL;
 *   int count = 0;
 *   const SearchArea area = {30, 60, -10, 40};
 *   TwoStar_SCX(&sat1, &sat2, &station1, &station2, &refSite, &area, dtoTarget, dtoRef, &rows, &count);
 *   for (int i = 0; i < count; ++i) {
 *       const LineRow *row = (const LineRow *)rows + i;
 *       printf("%.1f %.5f %.5f\n", row->lat, row->lonA, row->lonB);
 *   }
 *   freeBuff(rows);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_SCX(const SatState *sat1, const SatState *sat2,
                                          const GeoPoint *station1, const GeoPoint *station2,
                                          const GeoPoint *refSite, const SearchArea *area,
                                          double dtoTarget, double dtoRef,
                                          double **rows, int *rowCount);

/*
 * TwoStar_PCX: trace the frequency-difference line.
 *
 * As TwoStar_SCX, with 0.3-degree rows and cells, for the residual
 *   (Doppler difference at the point with fUpTarget, fDownTarget
 *     - Doppler difference at refSite with fUpRef, fDownRef)
 *     - (dfoTarget - dfoRef)
 * where the Doppler difference is the first-order shift by way of satellite 2
 * minus that by way of satellite 1, the uplink leg scaled by the uplink
 * frequency and the downlink leg by the downlink frequency.
 *
 *   sat1, sat2               read; positions and velocities
 *   dfoTarget, dfoRef        measured frequency differences
 *   fUpTarget, fDownTarget   the target signal's carrier frequencies
 *   fUpRef, fDownRef         the reference signal's carrier frequencies
 * All six in one common unit (any unit). Other parameters, the accepted
 * area, the rows and the empty line as TwoStar_SCX: the last row of latitudes
 * -60..60 is 59.999999999999574, and the work at most rows * (cells + 42)
 * evaluations: 601 rows, 1200 or 1201 cells a turn (up to 1440 beyond
 * 1e12), at most 601 * 1482 = 890,682.
 *
 * Example (frequencies in hertz, or any one unit for all six):
 *   TwoStar_PCX(&sat1, &sat2, &station1, &station2, &refSite, &area, dfoTarget, dfoRef,
 *               14.25e9, 11.45e9, 14.20e9, 11.40e9, &rows, &count);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_PCX(const SatState *sat1, const SatState *sat2,
                                          const GeoPoint *station1, const GeoPoint *station2,
                                          const GeoPoint *refSite, const SearchArea *area,
                                          double dfoTarget, double dfoRef,
                                          double fUpTarget, double fDownTarget,
                                          double fUpRef, double fDownRef,
                                          double **rows, int *rowCount);

/*
 * TwoStar_SCXN, TwoStar_PCXN: the lines of TwoStar_SCX and TwoStar_PCX, the
 * same parameters, rows and bits, with every crossing counted.
 *
 * rows receives CountedRow records back to back (4 * rowCount doubles), or
 * NULL when there are no rows; crossings is 1 or 2, and lonB is NaN where it
 * is 1. A crossing at exactly -1 is a crossing like any other: these give
 * every row that TwoStar_SCX or TwoStar_PCX gives, and also the rows whose
 * only crossings lie at -1. Released with freeBuff; an empty line where
 * TwoStar_SCX and TwoStar_PCX give one.
 *
 * Example:
 *   TwoStar_SCXN(&sat1, &sat2, &station1, &station2, &refSite, &area, dtoTarget, dtoRef, &rows, &count);
 *   for (int i = 0; i < count; ++i) {
 *       const CountedRow *row = (const CountedRow *)rows + i;
 *       if (row->crossings == 2) printf("%.1f: %.5f and %.5f\n", row->lat, row->lonA, row->lonB);
 *   }
 *   freeBuff(rows);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_SCXN(const SatState *sat1, const SatState *sat2,
                                           const GeoPoint *station1, const GeoPoint *station2,
                                           const GeoPoint *refSite, const SearchArea *area,
                                           double dtoTarget, double dtoRef,
                                           double **rows, int *rowCount);

TWOSTAR_API void TWOSTAR_CALL TwoStar_PCXN(const SatState *sat1, const SatState *sat2,
                                           const GeoPoint *station1, const GeoPoint *station2,
                                           const GeoPoint *refSite, const SearchArea *area,
                                           double dfoTarget, double dfoRef,
                                           double fUpTarget, double fDownTarget,
                                           double fUpRef, double fDownRef,
                                           double **rows, int *rowCount);

/*
 * freeBuff: release a row array received through the rows parameter of
 * TwoStar_SCX, TwoStar_PCX, TwoStar_SCXN or TwoStar_PCXN. NULL is accepted
 * and does nothing. An array is released once, and by this function only:
 * the library's allocator is not necessarily the host's.
 *
 * Example: freeBuff(rows); rows = NULL;
 */
TWOSTAR_API void TWOSTAR_CALL freeBuff(double *p);

/*
 * TwoStar_DTFO_DW: position fix from one time- and frequency-difference pair.
 *
 * Note the argument order: target time, target frequency, reference time,
 * reference frequency (the line exports take both times, or both frequencies,
 * together).
 *
 *   sat1, sat2         read; positions (m) and velocities (m/s)
 *   station1, station2 read; the stations receiving satellite 1 and 2
 *   refSite            read; the reference emitter's site
 *   area               written: set to latitudes -60..60, longitudes 0..150,
 *                      the fixed area both lines are traced in; its incoming
 *                      contents are never read
 *   dtoTarget, dfoTarget  the target's time (s) and frequency difference
 *   dtoRef, dfoRef        the reference's time (s) and frequency difference
 *   fUpTarget, fDownTarget, fUpRef, fDownRef  carrier frequencies
 *   fix                written: primary and secondary solution
 *
 * All frequencies and frequency differences must be in hertz: the refinement
 * fails for geostationary satellites with any larger unit.
 *
 * primary is where the two lines come closest together, refined on the
 * ellipsoid; secondary is a second crossing away from the first, refined the
 * same way. A solution of (999, 999, 999) does not exist: both are 999 when a
 * line is empty, secondary is 999 when no second crossing comes close, and a
 * solution whose refinement broke down (singular geometry, a non-finite
 * result) is 999 too. A null pointer is not dereferenced; the fix is then
 * 999 where fix is writable.
 *
 * Example:
 *   SearchArea area;
 *   FixResult fix;
 *   TwoStar_DTFO_DW(&sat1, &sat2, &station1, &station2, &refSite, &area, dtoTarget, dfoTarget,
 *                   dtoRef, dfoRef, fUpTarget, fDownTarget, fUpRef, fDownRef, &fix);
 *   if (fix.primary.lon != 999) printf("%.6f %.6f\n", fix.primary.lon, fix.primary.lat);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_DTFO_DW(const SatState *sat1, const SatState *sat2,
                                              const GeoPoint *station1, const GeoPoint *station2,
                                              const GeoPoint *refSite, SearchArea *area,
                                              double dtoTarget, double dfoTarget,
                                              double dtoRef, double dfoRef,
                                              double fUpTarget, double fDownTarget,
                                              double fUpRef, double fDownRef,
                                              FixResult *fix);

/* ---- Quality of a fix ------------------------------------------------- */

/* Standard deviations of the errors that TwoStar_ERR propagates. Every error
 * is taken as independent, zero-mean and normal. Each deviation is 0
 * (exactly known) or lies within 1e-50 .. 1e50 in its unit: squared, and
 * multiplied as the covariances multiply it, it then stays a normal number;
 * any other value (negative, not finite, a square that overflows or
 * underflows, such as 1e200 s or 1e-200 Hz) is invalid input. */
typedef struct ErrorSigmas {
    double timeDifference;      /* s, of each measured time difference
                                   (dtoTarget and dtoRef alike) */
    double frequencyDifference; /* of each measured frequency difference
                                   (dfoTarget and dfoRef alike), in the
                                   unit of the carriers */
    double satPosition;         /* m, of each ECEF position component of
                                   each satellite; 0 when exactly known */
    double satVelocity;         /* m/s, of each ECEF velocity component of
                                   each satellite; 0 when exactly known */
} ErrorSigmas;

/* Values of FixQuality.status. */
#define TWOSTAR_QUALITY_OK 0             /* every field holds its value */
#define TWOSTAR_QUALITY_INVALID_INPUT 1  /* a null pointer, a standard
                                            deviation outside its range
                                            (ErrorSigmas), or a point latitude
                                            beyond +-90 (the no-solution
                                            sentinel 999) */
#define TWOSTAR_QUALITY_NOT_FINITE 2     /* the point, or a residual or a
                                            derivative there, is not finite */
#define TWOSTAR_QUALITY_FLAT_RESIDUAL 3  /* a residual does not change along
                                            the surface at the point (e.g.
                                            both satellites at rest) */
#define TWOSTAR_QUALITY_PARALLEL_LINES 4 /* the two lines run parallel at the
                                            point */

/* How well a solution is determined. */
typedef struct FixQuality {
    double tdoaResidual;  /* m: the time-difference residual at the point */
    double fdoaResidual;  /* the frequency-difference residual, carrier unit */
    double height;        /* m: the point's height above the ellipsoid */
    double crossingAngle; /* degrees, 0..90: the angle the two lines cross at */
    double semiMajor;     /* m: 1-sigma error ellipse on the local horizontal */
    double semiMinor;     /* m */
    double orientation;   /* degrees clockwise from north of the major axis,
                             0 <= orientation < 180 */
    double cep50;         /* m: radius of the circle around the point that
                             holds half the fixes */
    int status;           /* TWOSTAR_QUALITY_* */
} FixQuality;

/*
 * TwoStar_ERR: the quality of a solution of TwoStar_DTFO_DW.
 *
 * Evaluates, at point, the time- and frequency-difference residuals of the
 * same models the fix drives to zero, the angle between the two lines (from
 * the surface gradients of the two residuals) and the 1-sigma error ellipse of
 * a fix near point: the errors in sigmas are carried to first order through
 * the models onto the ellipsoid surface (the local horizontal plane of point).
 * A satellite's state enters each residual twice, in the target's and in the
 * reference's term; the propagation carries the difference of the two, so the
 * common part of a satellite error cancels as it does in the fix.
 *
 *   sat1 ... fDownRef  read; as for TwoStar_DTFO_DW
 *   point              read; a solution, e.g. fix.primary (height included)
 *   sigmas             read; standard deviations of the errors
 *   quality            written
 *
 * The frequencies, frequency differences and sigmas->frequencyDifference share
 * one unit; the ellipse does not depend on which.
 *
 * CEP50 is solved from the exact distance distribution of the elliptical
 * normal error (no circular approximation), by quadrature to a relative
 * error below 1e-10.
 *
 * Status other than TWOSTAR_QUALITY_OK: the semi-axes and cep50 are +infinity,
 * crossingAngle and orientation 0; the residuals and height are +infinity
 * where they cannot be evaluated (invalid input, a point that is not finite).
 * No field is ever NaN. A null quality is skipped.
 *
 * Example (100 ns and 10 mHz on each measured difference):
 *   const ErrorSigmas sigmas = {100e-9, 0.01, 0, 0};
 *   FixQuality q;
 *   TwoStar_ERR(&sat1, &sat2, &station1, &station2, &refSite, dtoTarget, dfoTarget, dtoRef, dfoRef,
 *               fUpTarget, fDownTarget, fUpRef, fDownRef, &fix.primary, &sigmas, &q);
 *   if (q.status == TWOSTAR_QUALITY_OK) printf("%.0f x %.0f m\n", q.semiMajor, q.semiMinor);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_ERR(const SatState *sat1, const SatState *sat2,
                                          const GeoPoint *station1, const GeoPoint *station2,
                                          const GeoPoint *refSite,
                                          double dtoTarget, double dfoTarget,
                                          double dtoRef, double dfoRef,
                                          double fUpTarget, double fDownTarget,
                                          double fUpRef, double fDownRef,
                                          const GeoPoint *point, const ErrorSigmas *sigmas,
                                          FixQuality *quality);

/* ---- Fixes over any area; many measurements combined ------------------ */

/* Everything one fix is computed from. Frequencies and frequency differences
 * in hertz. */
typedef struct Measurement {
    SatState sat1, sat2;                /* positions (m), velocities (m/s) */
    GeoPoint station1, station2;        /* receiving satellite 1 and 2 */
    GeoPoint refSite;                   /* the reference emitter's site */
    double dtoTarget, dfoTarget;        /* s, Hz */
    double dtoRef, dfoRef;              /* s, Hz */
    double fUpTarget, fDownTarget;      /* Hz */
    double fUpRef, fDownRef;            /* Hz */
    ErrorSigmas sigmas;                 /* this measurement's errors; all 0
                                           when unknown */
} Measurement;

/* Where and how finely the two lines of a fix are traced. */
typedef struct FixGrid {
    SearchArea area;  /* latitudes within -90..90, latMin <= latMax; any
                         longitudes with lonMin < lonMax <= lonMin + 360, so
                         an area across the antimeridian is e.g. 170..200 */
    double tdoaStep;  /* degrees, rows and cells of the time-difference line */
    double fdoaStep;  /* degrees, of the frequency-difference line; each
                         line at most 1e8 cells (rows times cells per row) */
} FixGrid;

/* The grid of TwoStar_DTFO_DW. */
#define TWOSTAR_STANDARD_GRID {{-60.0, 60.0, 0.0, 150.0}, 0.1, 0.3}

/* Values of FixSolution.status. */
#define TWOSTAR_FIX_FOUND 0              /* the point solves both equations */
#define TWOSTAR_FIX_NO_LINE 1            /* a line has no row in the area */
#define TWOSTAR_FIX_NO_SECOND_CROSSING 2 /* secondary only: the lines come
                                            no closer than 1.2 degrees away
                                            from the primary crossing, and
                                            no intersection of their
                                            branches is another crossing */
#define TWOSTAR_FIX_SINGULAR 3           /* the refinement met a singular
                                            system or left the finite numbers */
#define TWOSTAR_FIX_NOT_CONVERGED 4      /* the point is given, but its final
                                            residuals exceed the tolerance */
#define TWOSTAR_FIX_INVALID_INPUT 5      /* a null pointer, a step not finite
                                            or not positive, an area out of
                                            range, a grid too fine to trace,
                                            a sigma of a measured difference
                                            outside its range (ErrorSigmas;
                                            the satellites' are not used), or
                                            an elevation mask out of range */
#define TWOSTAR_FIX_NOT_VISIBLE 6        /* the point is given and solves the
                                            equations as far as FOUND or
                                            NOT_CONVERGED would say, but a
                                            satellite stands below the
                                            elevation mask there: no signal
                                            from the point reaches it */
#define TWOSTAR_FIX_SAME_AS_PRIMARY 7    /* secondary only: its refinement
                                            ended within a millimetre of
                                            the primary's point, a second
                                            approach to the same crossing;
                                            no point, the passes as made */

/* One solution of TwoStar_FIX. */
typedef struct FixSolution {
    GeoPoint point;      /* longitude in (-180, 180]; 999 in all three
                            fields unless status is FOUND, NOT_CONVERGED or
                            NOT_VISIBLE */
    double tdoaResidual; /* m, time-difference residual at the point */
    double fdoaResidual; /* Hz, frequency-difference residual at the point;
                            both +infinity where there is no point */
    int passes;          /* refinement passes until the point settled: the
                            last pass that moved it by more than a micrometre
                            (at most 20 passes are made); 0 without a
                            refinement or when no pass moved it that far */
    int status;          /* TWOSTAR_FIX_* */
} FixSolution;

typedef struct FixReport {
    FixSolution primary;
    FixSolution secondary;
} FixReport;

/*
 * TwoStar_FIX: the fix of TwoStar_DTFO_DW over a grid the caller chooses,
 * with a status for each solution.
 *
 *   measurement  read
 *   grid         read; NULL for TWOSTAR_STANDARD_GRID
 *   report       written
 *
 * The solutions are refined, as in TwoStar_DTFO_DW, from the nearest pairs
 * of the two lines' row samples. Where a line runs closer to east-west than
 * to north-south its samples lie far apart and those pairs can miss a
 * crossing, so TwoStar_FIX also joins each line's samples into branches
 * (traced across columns of constant longitude where both lines run along
 * the rows) and refines the intersections of the two lines' branches (at
 * most 16, each over half the finer step from the others). A crossing found
 * so (FOUND or NOT_VISIBLE, inside the area, at least 1 km from every
 * solution the rows gave) takes the primary's place where the rows' primary
 * is not FOUND nor NOT_VISIBLE, and the secondary's where the rows'
 * secondary is not, or lies within 1 km of the primary; a crossing that can
 * be seen goes before one that cannot, and no two taken lie within 1 km. A
 * crossing on a stretch of a line that no row records (a row holds its two
 * westernmost crossings) can still be missed.
 *
 * With the standard grid the points are exactly those of TwoStar_DTFO_DW,
 * but for the order of a solution that cannot be seen (TwoStar_FIXS), a
 * secondary that is the primary again (SAME_AS_PRIMARY: DTFO_DW gives the
 * second refinement's point, within a millimetre of its primary), and a
 * crossing found where DTFO_DW gives no point, a point that is no crossing,
 * or the primary's point again (below). Lines are traced and crossings
 * compared in the area's own longitudes, every crossing counted, one at
 * exactly -1 included (TwoStar_SCXN); only the solutions are brought into
 * (-180, 180].
 *
 * A grid is too fine to trace when a line would have more than 1e8 cells, or
 * when a step added to the area's largest latitude or longitude magnitude
 * does not change it.
 *
 * The final residuals are those of the ECEF position the refinement ended
 * at, before its conversion to the point. A solution is NOT_CONVERGED when a
 * final residual exceeds 1/100 of its standard deviation as
 * measurement.sigmas gives it: c * timeDifference * sqrt(2) metres and
 * frequencyDifference * sqrt(2) Hz, since target and reference each carry
 * one. Where that sigma is 0 the tolerance is the rounding of the model: 32
 * units of rounding (32 * 2^-52) of the sum of the magnitudes the residual
 * adds up, i.e. the four path lengths at the position, the reference path
 * difference and the measured one (some 1e-6 m), or the Doppler terms, each
 * uplink term at the satellite's full speed (some 1e-12 Hz for satellites
 * drifting at metres per second).
 *
 * A null report is skipped.
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_FIX(const Measurement *measurement, const FixGrid *grid,
                                          FixReport *report);

/* Settings of a fix: where it searches and which solutions can be seen. */
typedef struct FixSettings {
    FixGrid grid;
    double elevationMask; /* degrees, -90..90: a solution from which either
                             satellite stands lower above the horizon (the
                             plane normal to the ellipsoid) is NOT_VISIBLE;
                             0 is the horizon itself */
} FixSettings;

/* The standard grid, with the horizon as the mask. */
#define TWOSTAR_STANDARD_SETTINGS {TWOSTAR_STANDARD_GRID, 0.0}

/*
 * TwoStar_FIXS: TwoStar_FIX with settings. TwoStar_FIX(m, grid, r) is
 * TwoStar_FIXS with that grid (or the standard one) and a mask of 0.
 *
 *   measurement  read
 *   settings     read; NULL for TWOSTAR_STANDARD_SETTINGS
 *   report       written
 *
 * A solution with a point from which a satellite is below the mask is
 * NOT_VISIBLE and is never the primary while the other solution has a
 * visible point: the two then change places, so over the standard settings
 * the points are those of TwoStar_DTFO_DW (or the crossings it misses, see
 * TwoStar_FIX), or the same two exchanged when DTFO_DW's primary cannot be
 * seen. A point exactly at the mask is visible.
 *
 * Example (the Americas, satellites at least 5 degrees up):
 *   const FixSettings settings = {{{0, 70, -130, -20}, 0.1, 0.3}, 5.0};
 *   FixReport r;
 *   TwoStar_FIXS(&measurement, &settings, &r);
 *   if (r.primary.status == TWOSTAR_FIX_FOUND) printf("%.6f %.6f\n", r.primary.point.lon, r.primary.point.lat);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_FIXS(const Measurement *measurement, const FixSettings *settings,
                                           FixReport *report);

/*
 * TwoStar_FIXB: TwoStar_FIXS of many measurements, on threads that start and
 * end within the call.
 *
 *   measurements  read; count records
 *   count         the number of measurements; below 1 nothing is done
 *   settings      read; NULL for TWOSTAR_STANDARD_SETTINGS
 *   threads       the threads to fix them on, the calling one included;
 *                 0 for as many as the hardware runs at once; never more
 *                 than count
 *   reports       written; count records, in input order
 *
 * reports[i] is bit for bit the report TwoStar_FIXS(&measurements[i],
 * settings, &r) writes, whatever the number of threads and however their work
 * interleaves; with NULL settings it is that of TwoStar_FIX(&measurements[i],
 * NULL, &r). Each thread takes the next measurement not yet taken, so one
 * slow fix holds up no other. Where the system starts fewer threads than
 * asked, those started share the work; the reports stay the same.
 *
 * Statuses: those of TwoStar_FIXS, per report. A null measurements with
 * count >= 1, or threads below 0, gives INVALID_INPUT in every report. A null
 * reports is skipped.
 *
 * Example (on every core):
 *   FixReport reports[100];
 *   TwoStar_FIXB(measurements, 100, NULL, 0, reports);
 *   for (int i = 0; i < 100; ++i)
 *       if (reports[i].primary.status == TWOSTAR_FIX_FOUND)
 *           printf("%d %.6f %.6f\n", i, reports[i].primary.point.lon, reports[i].primary.point.lat);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_FIXB(const Measurement *measurements, int count,
                                           const FixSettings *settings, int threads, FixReport *reports);

/*
 * TwoStar_FIXP: TwoStar_FIXS of one measurement on two threads, the calling
 * one and a helper that starts and ends within the call.
 *
 *   measurement  read
 *   settings     read; NULL for TWOSTAR_STANDARD_SETTINGS
 *   report       written
 *
 * The report is bit for bit the one TwoStar_FIXS(measurement, settings, &r)
 * writes. The rows of both lines are cut into bands of 128 rows; the calling
 * thread sweeps them from the time-difference line's first on, the helper
 * from the frequency-difference line's last back, until every band is taken,
 * so the two share the lines' work whatever each line costs; the nearest
 * pairs and the refinements then run on the calling thread, and the helper
 * is joined before the call returns. Where no thread can be started, the
 * calling thread traces both lines as TwoStar_FIXS does; the report stays
 * the same.
 *
 * Statuses: those of TwoStar_FIXS. Invalid input starts no thread. A null
 * report is skipped.
 *
 * It pays for a caller waiting on one fix with a core to spare: the lines
 * are some 90 % of a fix's work, but starting and joining the helper costs
 * some 34 us where a fix over the standard grid takes 170 to 340 us, so on
 * the machine of README.md's speed figures it was 1.05 to 1.28 times as
 * fast as TwoStar_FIXS on two cores; over a grid of 6 by 12 degrees around
 * the emitter, whose lines cost less than the thread, it took 67 us against
 * 30. Many fixes go faster through TwoStar_FIXB, which keeps every thread
 * busy without cutting lines apart.
 *
 * Example (the standard grid, as soon as possible):
 *   FixReport r;
 *   TwoStar_FIXP(&measurement, NULL, &r);
 *   if (r.primary.status == TWOSTAR_FIX_FOUND) printf("%.6f %.6f\n", r.primary.point.lon, r.primary.point.lat);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_FIXP(const Measurement *measurement, const FixSettings *settings,
                                           FixReport *report);

/* How one measurement fits the combined position of TwoStar_MULTI. The
 * normalised pair is the residual pair whitened by its covariance (that of
 * TwoStar_ERR: both measured differences, and the satellite errors with their
 * target-reference cancellation): uncorrelated, unit variance. */
typedef struct MeasurementFit {
    double tdoaResidual;   /* m, at the combined position */
    double fdoaResidual;   /* Hz */
    double tdoaNormalised; /* the time residual over its standard deviation */
    double fdoaNormalised; /* the frequency residual less the part its
                              correlation with the time residual explains,
                              over the deviation that remains; without
                              satellite errors simply residual over deviation */
    int outlier;           /* 1 where a normalised residual exceeds 3 in
                              magnitude, else 0 */
} MeasurementFit;

/* Values of MultiFix.status. */
#define TWOSTAR_MULTI_OK 0
#define TWOSTAR_MULTI_INVALID_INPUT 1  /* a null pointer, count < 1 or above
                                          TWOSTAR_MULTI_MAX_MEASUREMENTS, a
                                          standard deviation of a measured
                                          difference 0 or outside its range,
                                          one of a satellite's state outside
                                          its range (ErrorSigmas), or a grid
                                          or mask TwoStar_FIXS refuses */
#define TWOSTAR_MULTI_NO_CANDIDATE 2   /* no single-measurement fix gave a
                                          starting point, or no solve ended
                                          where every satellite can be seen;
                                          of an alternative: no second
                                          minimum was found */
#define TWOSTAR_MULTI_SINGULAR 3       /* the measurements do not determine
                                          a position */
#define TWOSTAR_MULTI_NOT_CONVERGED 4  /* the solve did not settle within 50
                                          steps, or no shorter step lowered
                                          the cost; the last position and
                                          its ellipse are given */
#define TWOSTAR_MULTI_AMBIGUOUS 5      /* a second position fits about as
                                          well: the measurements cannot tell
                                          the two apart; each is given with
                                          its ellipse (TwoStar_MULTIS) */

/* The most measurements one call combines. A call over as many distinct
 * measurements takes about a second and some 60 MB besides the input;
 * copies of one record cost as one. */
#define TWOSTAR_MULTI_MAX_MEASUREMENTS 100000

/* The combined position of TwoStar_MULTI and TwoStar_MULTIS. */
typedef struct MultiFix {
    GeoPoint position;      /* on the ellipsoid (height 0); longitude in
                               (-180, 180]; 999 unless status is OK,
                               NOT_CONVERGED or AMBIGUOUS */
    double semiMajor;       /* m: 1-sigma error ellipse on the local */
    double semiMinor;       /*    horizontal, as in FixQuality */
    double orientation;     /* degrees clockwise from north,
                               0 <= orientation < 180 */
    double cep50;           /* m */
    double covarianceEast;      /* m^2: the position covariance, east */
    double covarianceNorth;     /* m^2, north */
    double covarianceEastNorth; /* m^2, their covariance */
    double cost;            /* sum of the squared normalised residuals
                               (MeasurementFit) of all measurements */
    int degreesOfFreedom;   /* 2 * count - 2 */
    double pValue;          /* probability that consistent measurements give
                               a cost at least this large (chi-square with
                               degreesOfFreedom); 1 when that is 0 */
    int outliers;           /* measurements flagged as outliers */
    int candidates;         /* starting points solved from, at most 8 */
    int iterations;         /* of the solve that ended at the position */
    int status;             /* TWOSTAR_MULTI_* */
} MultiFix;

/*
 * TwoStar_MULTIS: one position from count measurements, and a second one
 * where the measurements leave it open.
 *
 *   measurements  read; count records, 1 <= count <=
 *                 TWOSTAR_MULTI_MAX_MEASUREMENTS
 *   settings      read; NULL for TWOSTAR_STANDARD_SETTINGS: where the single
 *                 fixes search, and the elevation mask
 *   fix           written: the best position
 *   alternative   written when not NULL and fix is not: the second
 *                 position, below; NULL when it is not wanted
 *   fits          written when not NULL and count >= 1: count records, in
 *                 input order, at the position of fix
 *
 * One measurement gives two equations for two unknowns, and its lines may
 * cross twice; measurements taken as the satellites drift tell the crossings
 * apart, measurements of one geometry cannot. Each measurement is weighted by
 * the covariance of its two residuals that its sigmas give (as TwoStar_ERR
 * propagates them). A record given more than once, byte for byte, counts as
 * often as it is given but is evaluated once.
 *
 * Starting points: the distinct measurements, all of them up to 256, else
 * 256 spread evenly over the input, are fixed alone as TwoStar_FIXS does;
 * their solutions with a point that can be seen (FOUND or NOT_CONVERGED) are
 * the starting points, those with the most others within 100 km first.
 *
 * Minima: from each start, a weighted Gauss-Newton solve over the
 * measurements fixed alone moves a point at height 0 on the local east/north
 * plane, each step halved until the cost falls, and ends when a step is
 * shorter than 1 mm or than 1/1000 of the position's standard deviation along
 * it. A start is skipped once it lies within 5 m of a start solved, or once a
 * minimum is found where its measurement agrees (normalised residuals whose
 * squares add up to 25 or less, a chance of 4e-6 for a measurement of that
 * point) and it is that measurement's solution nearest to the minimum; at
 * most 8 starts are solved. An end from which a satellite of any measurement
 * stands below the mask is no minimum; ends within 5 m, or within one
 * standard deviation of the other's ellipse, are one. With more than 256
 * distinct measurements each minimum is solved again over all of them, so
 * that the work grows linearly with count. The covariance is (J^T W J)^-1 on
 * the local east/north plane of the position, the ellipse and CEP50 follow
 * from it as in TwoStar_ERR.
 *
 * fix is the minimum of least cost, the alternative the next; where every
 * measurement is one record (count 1, or copies of it), they come in
 * TwoStar_FIXS's order, the primary first, since both crossings fit that
 * record exactly. Both are AMBIGUOUS when
 *     |cost(alternative) - cost(fix)| <= the 0.99 quantile of chi-square
 *                                        with 2 * count - 2 degrees of freedom,
 * and always for count = 1 (no degree of freedom: any two crossings fit
 * exactly). Were the emitter at the second minimum, its cost would follow
 * that chi-square and the difference be no larger: a larger difference rules
 * the second out with an error below 1 %, a smaller one does not. Otherwise
 * fix has the status of its own solve (OK or NOT_CONVERGED), and so has the
 * alternative the difference rules out; where no second minimum was found
 * the alternative is the no-position record below with status NO_CANDIDATE.
 *
 * Status INVALID_INPUT, NO_CANDIDATE (also when memory runs out) or SINGULAR
 * (every solve met a singular normal matrix): position 999; semi-axes, cep50,
 * both variances and cost +infinity; orientation, the covariance of east and
 * north, degreesOfFreedom, pValue, outliers and iterations 0; candidates as
 * counted; every fit +infinity with outlier 0; the alternative the same
 * record. No field is ever NaN. A null fix is skipped and nothing is written.
 *
 * Example:
 *   MultiFix best, other;
 *   TwoStar_MULTIS(measurements, count, NULL, &best, &other, NULL);
 *   if (best.status == TWOSTAR_MULTI_AMBIGUOUS)
 *       printf("%.4f %.4f or %.4f %.4f\n", best.position.lon, best.position.lat,
 *              other.position.lon, other.position.lat);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_MULTIS(const Measurement *measurements, int count,
                                             const FixSettings *settings, MultiFix *fix,
                                             MultiFix *alternative, MeasurementFit *fits);

/*
 * TwoStar_MULTI: TwoStar_MULTIS over grid with the mask 0 and no
 * alternative. Where a second position fits about as well its status is
 * AMBIGUOUS, with the better one; TwoStar_MULTIS gives both.
 *
 *   measurements  read; count records
 *   grid          read; NULL for TWOSTAR_STANDARD_GRID
 *   fix           written
 *   fits          written when not NULL and count >= 1: count records, in
 *                 input order
 */
/* Example: TwoStar_MULTI(measurements, count, NULL, &fix, fits); */
TWOSTAR_API void TWOSTAR_CALL TwoStar_MULTI(const Measurement *measurements, int count,
                                            const FixGrid *grid, MultiFix *fix,
                                            MeasurementFit *fits);

/* ---- Checking inputs before a fix ------------------------------------- */

/* Values of CheckFinding.severity. */
#define TWOSTAR_SEVERITY_WARNING 1 /* unusual; the fix may still be right */
#define TWOSTAR_SEVERITY_ERROR 2   /* the fix would be wrong or find nothing */

/* Values of CheckFinding.code, with each rule. Each code is found at most once
 * a call. value and limit are in the unit given in brackets; "limit" is the
 * bound value breaks, or the other number the rule names. Every code is an
 * error unless marked (warning).
 *
 * A check runs only on inputs that passed the checks it builds on, so that
 * one mistake gives one finding, not a cascade: a satellite's velocity, its
 * horizons and the satellites' distance need its position finite and at a
 * satellite's radius; a site's latitude and height need it finite, its
 * horizons its latitude too; the carriers' bounds need them finite; the
 * reachable differences need both satellites placed and apart, both stations
 * and the reference site finite within the poles, the reference site seen by
 * both satellites and the measured differences finite, the frequency one
 * both velocities and the four carriers passed too; the sigma warnings need
 * the sigmas valid. */
#define TWOSTAR_CHECK_NULL_MEASUREMENT 1     /* measurement is NULL; value and
                                                limit 0 */
/* A group of numbers with one that is not finite (NaN or infinity): value is
 * how many of the group's numbers are not, limit how many it holds. */
#define TWOSTAR_CHECK_SAT1_POSITION_NOT_FINITE 2   /* sat1.x, y, z */
#define TWOSTAR_CHECK_SAT1_VELOCITY_NOT_FINITE 3   /* sat1.vx, vy, vz */
#define TWOSTAR_CHECK_SAT2_POSITION_NOT_FINITE 4
#define TWOSTAR_CHECK_SAT2_VELOCITY_NOT_FINITE 5
#define TWOSTAR_CHECK_STATION1_NOT_FINITE 6        /* lon, lat, height */
#define TWOSTAR_CHECK_STATION2_NOT_FINITE 7
#define TWOSTAR_CHECK_REF_SITE_NOT_FINITE 8
#define TWOSTAR_CHECK_EMITTER_NOT_FINITE 9
#define TWOSTAR_CHECK_TIME_DIFFERENCES_NOT_FINITE 10      /* dtoTarget, dtoRef */
#define TWOSTAR_CHECK_FREQUENCY_DIFFERENCES_NOT_FINITE 11 /* dfoTarget, dfoRef */
#define TWOSTAR_CHECK_CARRIERS_NOT_FINITE 12       /* fUpTarget ... fDownRef */
#define TWOSTAR_CHECK_SIGMAS_INVALID 13            /* sigmas: value of the 4
                                                      negative or not finite */
/* A satellite's distance from the Earth's centre outside 6.5e6 .. 5e7 m [m]:
 * positions in metres expected. fitsAs 3 or -3 when it fits in kilometres or
 * millimetres. */
#define TWOSTAR_CHECK_SAT1_RADIUS 14
#define TWOSTAR_CHECK_SAT2_RADIUS 15
/* A velocity no Earth-fixed satellite in a bound orbit has: taken as
 * Earth-fixed, it gives the satellite the inertial velocity v + w x r (w the
 * Earth's rotation, 7.2921151467e-5 rad/s), faster than the escape speed
 * sqrt(2 mu / |r|) at its radius (mu = 3.986004418e14 m^3/s^2) by more than
 * 1 %. value is that inertial speed, limit the escape speed [m/s].
 * INERTIAL_VELOCITY when the velocity taken as inertial is within the escape
 * speed: an inertial velocity was given (near geostationary about w x r,
 * 3.07 km/s, where the Earth-fixed one is metres per second); SPEED when it
 * is too fast in both frames, fitsAs -3 when it fits in millimetres per
 * second. So every |v| > 1.01 sqrt(2 mu / |r|) + |w x r| is found. */
#define TWOSTAR_CHECK_SAT1_INERTIAL_VELOCITY 16
#define TWOSTAR_CHECK_SAT2_INERTIAL_VELOCITY 17
#define TWOSTAR_CHECK_SAT1_SPEED 18
#define TWOSTAR_CHECK_SAT2_SPEED 19
#define TWOSTAR_CHECK_SATELLITES_COINCIDE 20 /* the satellites less than
                                                1000 m apart: value their
                                                distance, limit 1000 [m] */
/* A latitude outside -90 .. 90 [degrees]; limit the bound it is beyond. */
#define TWOSTAR_CHECK_STATION1_LATITUDE 21
#define TWOSTAR_CHECK_STATION2_LATITUDE 22
#define TWOSTAR_CHECK_REF_SITE_LATITUDE 23
#define TWOSTAR_CHECK_EMITTER_LATITUDE 24
/* (warning) A height outside -1000 .. 10000 m above the ellipsoid [m], where
 * no site on the ground lies (e.g. a distance from the Earth's centre). */
#define TWOSTAR_CHECK_STATION1_HEIGHT 25
#define TWOSTAR_CHECK_STATION2_HEIGHT 26
#define TWOSTAR_CHECK_REF_SITE_HEIGHT 27
#define TWOSTAR_CHECK_EMITTER_HEIGHT 28
/* A satellite below the horizon of a site (the plane normal to the ellipsoid
 * there): no signal passes between them. value the satellite's elevation,
 * limit 0 [degrees]. The stations each with the satellite they receive, the
 * reference site and the emitter with both. An emitter is passed only when
 * it is the true one (a simulation, a known transmitter), so its finding is
 * an error too. A swapped longitude and latitude usually shows here or as a
 * latitude beyond 90. */
#define TWOSTAR_CHECK_SAT1_BELOW_HORIZON_OF_STATION1 29
#define TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_STATION2 30
#define TWOSTAR_CHECK_SAT1_BELOW_HORIZON_OF_REF_SITE 31
#define TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_REF_SITE 32
#define TWOSTAR_CHECK_SAT1_BELOW_HORIZON_OF_EMITTER 33
#define TWOSTAR_CHECK_SAT2_BELOW_HORIZON_OF_EMITTER 34
/* A carrier outside 1e6 .. 1e12 Hz [Hz]: hertz expected. fitsAs 3, 6, 9 or
 * -3 when the carrier in kilo-, mega-, giga- or millihertz lies within
 * 1e8 .. 1e11 Hz, the bands of satellite links. A carrier above 1 GHz given
 * in kilohertz is within the bounds and is not found. */
#define TWOSTAR_CHECK_CARRIER_UP_TARGET 35
#define TWOSTAR_CHECK_CARRIER_DOWN_TARGET 36
#define TWOSTAR_CHECK_CARRIER_UP_REF 37
#define TWOSTAR_CHECK_CARRIER_DOWN_REF 38
/* A measured difference no point of the ellipsoid surface gives: value
 * dtoTarget - dtoRef [s] or dfoTarget - dfoRef [Hz], limit the largest (or
 * smallest) that (pathDifference(E) - pathDifference(refSite)) / c, or the
 * Doppler difference at E with the target's carriers less that at refSite
 * with the reference's, takes over the surface points E (seen or not, as the
 * fix searches them). The bound is proven, and generous by about a tenth of
 * the span for geostationary satellites. fitsAs -3, -6 or -9 (-3, -6 for
 * frequencies) for the first of milli-, micro-, nanoseconds (millihertz,
 * microhertz) in which the difference would be reached. */
#define TWOSTAR_CHECK_TIME_DIFFERENCE_UNREACHABLE 39
#define TWOSTAR_CHECK_FREQUENCY_DIFFERENCE_UNREACHABLE 40
/* (warning) sigmas.timeDifference [s] or sigmas.frequencyDifference [Hz]
 * larger than the whole span of reachable differences (limit): the
 * measurement would then say nothing. fitsAs as for the differences, the
 * first power at which it is within the span. */
#define TWOSTAR_CHECK_TIME_SIGMA_LARGE 41
#define TWOSTAR_CHECK_FREQUENCY_SIGMA_LARGE 42

/* The most findings one call gives: every code once. */
#define TWOSTAR_CHECK_MAX_FINDINGS 42

/* One finding of TwoStar_CHECK. */
typedef struct CheckFinding {
    int code;      /* TWOSTAR_CHECK_* */
    int severity;  /* TWOSTAR_SEVERITY_*, always that of the code */
    double value;  /* the quantity found, in the code's unit; never NaN
                      (+-infinity where it overflows) */
    double limit;  /* the bound it breaks, in the same unit */
    int fitsAs;    /* a power of ten p: value read as 10^p of the unit
                      (value * 10^p) would pass, e.g. 3 for kilometres where
                      metres are expected, -6 for microseconds where seconds
                      are; 0 when no power the code tries fits */
} CheckFinding;

/*
 * TwoStar_CHECK: whether a measurement is plausible, before it is fixed.
 *
 * Catches the unit and frame mistakes that give a confident wrong fix or no
 * fix at all: satellite positions in kilometres, inertial velocities, a time
 * difference in microseconds, carriers in megahertz, a site below the horizon
 * of its satellite, a latitude beyond a pole.
 *
 *   measurement  read
 *   emitter      read; the true emitter when known (a simulation), else NULL
 *   findings     written: the first min(count, capacity) findings, in rising
 *                order of code; NULL is taken as capacity 0
 *   capacity     the records findings holds; TWOSTAR_CHECK_MAX_FINDINGS is
 *                always enough; below 0 taken as 0
 *   count        written when not NULL: the number of findings, all of them
 *                even when more than capacity; 0 for a plausible measurement
 *
 * A null measurement gives the one finding TWOSTAR_CHECK_NULL_MEASUREMENT.
 * The measurement's ErrorSigmas all 0 (unknown) is plausible. Costs some
 * 5 300 evaluations of the models (a 5-degree grid of the whole surface, for
 * the reachable differences), a fraction of a fix.
 *
 * Example:
 *   CheckFinding findings[TWOSTAR_CHECK_MAX_FINDINGS];
 *   int count = 0;
 *   char text[256];
 *   TwoStar_CHECK(&measurement, NULL, findings, TWOSTAR_CHECK_MAX_FINDINGS, &count);
 *   for (int i = 0; i < count; ++i) {
 *       TwoStar_EXPLAIN(&findings[i], text, sizeof text);
 *       fprintf(stderr, "%s: %s\n", findings[i].severity == TWOSTAR_SEVERITY_ERROR ? "error" : "warning", text);
 *   }
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_CHECK(const Measurement *measurement, const GeoPoint *emitter,
                                            CheckFinding *findings, int capacity, int *count);

/*
 * TwoStar_EXPLAIN: one sentence (ASCII) that says what a finding means,
 * with its numbers and units, e.g. "Satellite positions in metres expected:
 * satellite 1 lies 42164 m from the Earth's centre, closer than 6.5e6 m; as
 * kilometres (4.2164e7 m) it fits."
 *
 *   finding  read
 *   text     written: the sentence, truncated to size - 1 characters and
 *            NUL-terminated; the caller's buffer; nothing is written when
 *            NULL or size < 1
 *   size     the characters text holds
 *
 * Returns the length of the whole sentence without the NUL (as snprintf), so
 * a buffer of the returned length + 1 holds it. A null finding or one with an
 * unknown code gives a sentence that says so. Numbers carry five significant
 * digits.
 *
 * Example (the length first, then the sentence):
 *   char *text = malloc(TwoStar_EXPLAIN(&finding, NULL, 0) + 1);
 *   TwoStar_EXPLAIN(&finding, text, TwoStar_EXPLAIN(&finding, NULL, 0) + 1);
 */
TWOSTAR_API int TWOSTAR_CALL TwoStar_EXPLAIN(const CheckFinding *finding, char *text, int size);

/* ---- Satellites from orbital elements and ephemeris files -------------- */

/* What the Earth's rotation and pole do that no model predicts, from the
 * IERS bulletins (Bulletin A gives all three for every day). A null pointer
 * where one is taken means all three 0: UT1 = UTC within 0.9 s, about 400 m
 * along a geostationary orbit's Earth-fixed track, and the pole at its
 * conventional place, within some 15 m at geostationary distance. */
typedef struct EarthOrientation {
    double dut1;   /* UT1 - UTC, seconds; |dut1| < 1 */
    double xp, yp; /* polar motion, arcseconds; |xp|, |yp| < 1 */
} EarthOrientation;

/* A satellite's Earth-fixed state at one instant, or why there is none. */
typedef struct OrbitState {
    SatState state; /* ITRF; every field 0 unless status is OK or DECAYED */
    int status;     /* TWOSTAR_ORBIT_* */
    int line;       /* the input line at fault, from 1 (1 or 2 for the two
                       lines of elements); 0 where no one line is */
} OrbitState;

/* Values of OrbitState.status (TWOSTAR_STATUS_ORBIT). */
#define TWOSTAR_ORBIT_OK 0
#define TWOSTAR_ORBIT_INVALID_INPUT 1  /* a null pointer, count below 0, an
                                          instant or orientation not finite
                                          or beyond its bound */
/* The two lines of elements: */
#define TWOSTAR_ORBIT_LINE_LENGTH 2    /* a line not 69 characters long
                                          (trailing blanks aside) */
#define TWOSTAR_ORBIT_CHECKSUM 3       /* column 69 not the sum of the line's
                                          digits, each '-' as 1, mod 10 */
#define TWOSTAR_ORBIT_FIELD 4          /* a field not a number of its form
                                          (an exponent among them), a line not
                                          starting with its number, or two
                                          lines naming different satellites */
#define TWOSTAR_ORBIT_BEFORE_1957 5    /* the instant before 1957-01-01 UTC:
                                          no satellite then */
#define TWOSTAR_ORBIT_FAR_FROM_EPOCH 6 /* the instant more than 30 days from
                                          the elements' epoch, where SGP4's
                                          error grows to tens of kilometres */
/* SGP4's own codes, 1 to 6 of the model, at initialisation or propagation: */
#define TWOSTAR_ORBIT_ECCENTRICITY 7           /* mean eccentricity outside [0, 1) */
#define TWOSTAR_ORBIT_MEAN_MOTION 8            /* mean motion not positive */
#define TWOSTAR_ORBIT_PERTURBED_ECCENTRICITY 9 /* eccentricity outside [0, 1]
                                                  after the lunar-solar terms */
#define TWOSTAR_ORBIT_SEMI_LATUS_RECTUM 10     /* semi-latus rectum negative */
#define TWOSTAR_ORBIT_SUBORBITAL 11            /* the elements lie below the
                                                  Earth's surface at epoch */
#define TWOSTAR_ORBIT_DECAYED 12               /* the satellite has decayed
                                                  (below the surface): the
                                                  state is given, and useless */
/* Ephemeris messages: */
#define TWOSTAR_ORBIT_EPHEMERIS_SYNTAX 13   /* a line that is no keyword, state
                                               or comment of its part, a value
                                               that does not read, a keyword
                                               twice */
#define TWOSTAR_ORBIT_MISSING_KEYWORD 14    /* a keyword the header or a
                                               segment's metadata must give */
#define TWOSTAR_ORBIT_UNSORTED 15           /* a state's epoch not after the
                                               one before it */
#define TWOSTAR_ORBIT_UNSUPPORTED 16        /* a centre other than EARTH, a
                                               frame other than ITRF, GCRF and
                                               EME2000, a time system other
                                               than UTC, TAI, TT and GPS, or
                                               an interpolation not LAGRANGE */
#define TWOSTAR_ORBIT_TOO_FEW_STATES 17     /* a segment with fewer states than
                                               its interpolation's degree + 1 */
#define TWOSTAR_ORBIT_OUTSIDE_SPAN 18       /* the instant outside every
                                               segment's span (its useable
                                               times where given, and its
                                               states) */

/*
 * TwoStar_TLE: Earth-fixed states of a satellite from its two-line element
 * set, at instants of UTC.
 *
 * SGP4 (near-Earth) or SDP4 (deep-space, geostationary included) with the
 * WGS-72 constants the elements are fitted with gives the state in TEME;
 * the Greenwich mean sidereal time of 1982 at UT1 = UTC + dut1, TEME's own
 * convention, turns it to the Earth's rotating frame, with the velocity
 * relative to it (less the rotation, omega x r), and polar motion to ITRF.
 * The frames agree with an independent implementation within 1 mm and
 * 1 micrometre per second (tests/data/); SGP4 itself is good to about a
 * kilometre near the epoch, its error growing with the days since.
 * This export and TwoStar_OEM are built when the library is configured with
 * TWOSTAR_ORBITS (the default; they need ERFA, which the Windows cross build
 * leaves out).
 *
 *   line1, line2  read; the two lines, NUL-terminated, 69 characters each
 *                 (trailing blanks, a CR or LF aside); a title line is not
 *                 one of them
 *   utcSeconds    read; count instants, seconds since 1970-01-01 00:00 UTC
 *                 with every day 86400 s (as POSIX time: a leap second has
 *                 no value of its own)
 *   count         the instants, 0 or more
 *   orientation   read; NULL for all 0
 *   states        written: count records, one for each instant
 *
 * A fault of the lines gives every record its status and line (the first
 * fault found, line 1 before line 2); so does an initialisation that fails
 * (ECCENTRICITY .. SUBORBITAL, line 0). Otherwise each instant has its own:
 * OK, INVALID_INPUT for one not finite, BEFORE_1957, FAR_FROM_EPOCH, or a
 * propagation code. Status INVALID_INPUT for null lines, states or
 * utcSeconds (with count > 0), a count below 0, or an orientation with a
 * value not finite, |dut1| >= 1 or |xp|, |yp| >= 1: every record then.
 * Where the status is neither OK nor DECAYED the state is all 0.
 *
 * Example (a geostationary satellite at 2026-12-24 12:00 UTC):
 *   const double at = 1798113600;
 *   const EarthOrientation eop = {0.0712, 0.1021, 0.3347};
 *   OrbitState sat;
 *   TwoStar_TLE(line1, line2, &at, 1, &eop, &sat);
 *   if (sat.status != TWOSTAR_ORBIT_OK)
 *       fprintf(stderr, "line %d: %s\n", sat.line, TwoStar_NAME(TWOSTAR_STATUS_ORBIT, sat.status));
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_TLE(const char *line1, const char *line2, const double *utcSeconds,
                                          int count, const EarthOrientation *orientation, OrbitState *states);

/*
 * TwoStar_OEM: Earth-fixed states of a satellite from an orbit ephemeris
 * message (CCSDS OEM, its key = value text form), at instants of UTC.
 *
 * The message is read at each call (the caller keeps the text; the library
 * keeps nothing): its header (CCSDS_OEM_VERS, CREATION_DATE, ORIGINATOR) and
 * one or more segments, each a metadata block (OBJECT_NAME, OBJECT_ID,
 * CENTER_NAME = EARTH, REF_FRAME, TIME_SYSTEM, START_TIME, STOP_TIME, and
 * optionally USEABLE_START_TIME, USEABLE_STOP_TIME, INTERPOLATION = LAGRANGE,
 * INTERPOLATION_DEGREE, default 8) and its states, one a line: an epoch
 * (YYYY-MM-DDThh:mm:ss.fff or YYYY-DDDThh:mm:ss.fff, in the time system)
 * and position and velocity in km and km/s, accelerations optional and
 * unused. COMMENT lines and covariance blocks are skipped.
 *
 * An instant takes the first segment whose span holds it; the state there
 * is Lagrange's polynomial of the segment's degree through the degree + 1
 * states around it, for position and velocity each. A frame ITRF (any
 * realisation) is taken as Earth-fixed; GCRF goes to ITRF through the IAU
 * 2006/2000A precession-nutation, the Earth rotation angle at UT1 = UTC +
 * dut1 and polar motion, the velocity less the rotation; EME2000 goes to
 * GCRF by the frame bias first. Epochs of UTC take every day as 86400 s, as
 * utcSeconds does.
 *
 *   text         read; the message, NUL-terminated, lines ending in LF or
 *                CR LF
 *   utcSeconds   read; count instants, seconds since 1970-01-01 00:00 UTC
 *   count        the instants, 0 or more
 *   orientation  read; NULL for all 0
 *   states       written: count records
 *
 * A fault of the message gives every record its status and the line at
 * fault (MISSING_KEYWORD names the META_STOP, or META_START for the header,
 * where the keyword was due; TOO_FEW_STATES the segment's META_START);
 * otherwise each instant has OK, OUTSIDE_SPAN or INVALID_INPUT (not finite).
 * INVALID_INPUT for every record as TwoStar_TLE.
 *
 * Example:
 *   const double at[2] = {1798113600, 1798117200};
 *   OrbitState sats[2];
 *   TwoStar_OEM(text, at, 2, NULL, sats);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_OEM(const char *text, const double *utcSeconds, int count,
                                          const EarthOrientation *orientation, OrbitState *states);
/* ---- Several reference emitters correct the satellites ---------------- */

/* The parameters a calibration estimates, in this order: satellite 1's
 * position x, y, z (m) and velocity vx, vy, vz (m/s), the same of satellite
 * 2, then the station pair's time offset (s) and frequency offset (Hz). */
#define TWOSTAR_STATE_COUNT 12
#define TWOSTAR_PARAMETER_COUNT 14

/* The most references one calibration takes. */
#define TWOSTAR_CALIBRATION_MAX_REFERENCES 10000

/* One reference emitter: a known site and what was measured from it. */
typedef struct ReferenceEmitter {
    GeoPoint site;           /* the emitter's known position */
    SatState sat1, sat2;     /* the satellites' a-priori states at the
                                reference's instant (ECEF, m and m/s) */
    double secondsFromEpoch; /* s: the reference's instant less the epoch
                                the corrections refer to (the target's) */
    double dto, dfo;         /* measured: s, Hz, arrival via satellite 2
                                minus via satellite 1 */
    double fUp, fDown;       /* Hz: the reference signal's carriers */
    double dtoSigma;         /* s: standard deviation of dto, > 0 */
    double dfoSigma;         /* Hz: of dfo, > 0 */
} ReferenceEmitter;

/* What every reference shares: the satellites at the epoch, their a-priori
 * uncertainty and the stations. */
typedef struct CalibrationSetup {
    SatState sat1, sat2;         /* a-priori states at the epoch */
    GeoPoint station1, station2; /* receiving satellite 1 and 2 */
    double sat1Covariance[36];   /* a-priori covariance of satellite 1's
                                    state error, row-major 6 x 6 over x, y,
                                    z (m), vx, vy, vz (m/s): symmetric,
                                    positive definite, each variance within
                                    1e-30 .. 1e30 */
    double sat2Covariance[36];   /* of satellite 2's, the same way; the two
                                    satellites' errors are independent */
} CalibrationSetup;

/* Values of Calibration.status. */
#define TWOSTAR_CALIBRATION_OK 0
#define TWOSTAR_CALIBRATION_INVALID_INPUT 1  /* a null pointer, count < 1 or
                                                above the maximum, a value
                                                not finite, a latitude beyond
                                                +-90, a sigma not within
                                                1e-50 .. 1e50, a covariance
                                                not symmetric or a variance
                                                outside its range */
#define TWOSTAR_CALIBRATION_SINGULAR_PRIOR 2 /* a prior covariance is not
                                                positive definite (a zero
                                                variance among them) */
#define TWOSTAR_CALIBRATION_ONE_SITE 3       /* two or more references, all
                                                within 1 m of one site at one
                                                instant: they determine the
                                                offsets only, and the states
                                                keep their prior; the result
                                                is given */
#define TWOSTAR_CALIBRATION_NOT_FINITE 4     /* a model value or derivative at
                                                a reference, or the solve,
                                                left the finite numbers */
#define TWOSTAR_CALIBRATION_NOT_CONVERGED 5  /* the corrections still moved
                                                after 10 iterations; the last
                                                are given */

/* The result of TwoStar_CALIBRATE. */
typedef struct Calibration {
    SatState sat1, sat2;          /* the corrected states at the epoch */
    GeoPoint station1, station2;  /* as in the setup */
    double correction[TWOSTAR_STATE_COUNT]; /* corrected less a-priori
                                               states at the epoch, in
                                               parameter order */
    double timeOffset;      /* s: dto less the path difference over c */
    double frequencyOffset; /* Hz: dfo less the Doppler difference */
    double covariance[TWOSTAR_PARAMETER_COUNT * TWOSTAR_PARAMETER_COUNT];
                            /* row-major: the covariance of the errors of
                               the corrected states and both offsets */
    double determined[TWOSTAR_STATE_COUNT]; /* per state component, 1 less
                               its posterior over its prior variance: 0
                               where the references say nothing of it, 1
                               where they fix it */
    int determinedCombinations; /* how many independent combinations of the
                               states the references know better than the
                               prior does (eigenvalues of the prior-scaled
                               information above 1), 0 .. 12 */
    double cost;            /* sum of the squared normalised post-fit
                               residuals and of the corrections' own
                               squared prior-normalised size */
    int degreesOfFreedom;   /* 2 * count - 2 */
    double pValue;          /* chi-square probability of a cost at least
                               this large; 1 where degreesOfFreedom is 0 */
    ReferenceEmitter anchor;    /* the first reference, as given */
    double anchorTdoaResidual;  /* m: its post-fit time residual (c times
                                   measured less predicted) */
    double anchorFdoaResidual;  /* Hz */
    int references;         /* count */
    int iterations;         /* Gauss-Newton iterations made */
    int status;             /* TWOSTAR_CALIBRATION_* */
} Calibration;

/*
 * TwoStar_CALIBRATE: corrections to both satellites' states and the station
 * pair's offsets from count reference emitters at known sites.
 *
 *   setup       read
 *   references  read; count records, 1 <= count <=
 *               TWOSTAR_CALIBRATION_MAX_REFERENCES
 *   calibration written
 *   fits        written when not NULL: count records, each reference's
 *               post-fit residual (tdoaResidual in metres) normalised by its
 *               own sigma; outlier where one exceeds 3
 *
 * Model: reference k measures
 *   dto_k = pathDifference(site_k; states_k) / c + timeOffset + noise,
 *   dfo_k = dopplerDifference(site_k; states_k, fUp_k, fDown_k)
 *           + frequencyOffset + noise,
 * with the same models the fix uses (TwoStar_SCX, TwoStar_PCX). One
 * correction d = (dp1, dv1, dp2, dv2) at the epoch ties the instants
 * together: the states at reference k are corrected by dp + t_k dv and dv
 * (t_k = secondsFromEpoch), the first-order carry of an error over a span
 * short against the orbit (for a geostationary satellite an error grows
 * otherwise by about (n t)^2 / 2 of itself, n = 7.29e-5 rad/s: 3 % after
 * 40 minutes). The offsets are constant over the span, with no prior.
 * Weighted least squares with the prior: the offsets are eliminated (each
 * measurement less the weighted mean of all), the corrections, in units of
 * the prior's Cholesky factor, solved by Householder QR of the whitened
 * references stacked on the prior, and relinearised until they move by less
 * than 1e-9 of a prior deviation (at most 10 iterations). A combination the
 * references do not see keeps its prior: no correction and its prior
 * variance.
 *
 * With one reference the two offsets take up both measurements: the states
 * stay exactly as given, the residuals are exactly 0, and a fix through
 * TwoStar_CALIBRATED is today's differential fix with that reference, bit
 * for bit. Two or more references at distinct sites (or instants) determine
 * state combinations as well; four spread over the satellites' footprint
 * fix the parts of the ephemeris error that move the lines most.
 *
 * Unless the status is OK, ONE_SITE or NOT_CONVERGED, the states and
 * stations are the setup's (all 0 for INVALID_INPUT), the correction 0, the offsets, covariance
 * and cost +infinity, determined, determinedCombinations,
 * degreesOfFreedom, pValue, the anchor's residuals and iterations 0, the
 * anchor zero; every fit +infinity with outlier 0. No field is ever NaN. A
 * null calibration is skipped.
 *
 * Example (four references):
 *   Calibration cal;
 *   MeasurementFit fits[4];
 *   TwoStar_CALIBRATE(&setup, references, 4, &cal, fits);
 *   if (cal.status == TWOSTAR_CALIBRATION_OK)
 *       printf("%d combinations determined, p = %.2f\n", cal.determinedCombinations, cal.pValue);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_CALIBRATE(const CalibrationSetup *setup,
                                                const ReferenceEmitter *references, int count,
                                                Calibration *calibration, MeasurementFit *fits);

/*
 * TwoStar_CALIBRATED: a measurement taken at the epoch in the form every fix
 * takes, with the calibration's corrections.
 *
 *   measurement  read; the target's: its satellites' states at the epoch,
 *                stations, dto/dfoTarget, carriers and sigmas are used
 *   calibration  read; status OK, ONE_SITE or NOT_CONVERGED
 *   calibrated   written
 *
 * The states are corrected by the calibration's correction; the reference
 * is the anchor: refSite its site, fUpRef and fDownRef its carriers, and
 * dtoRef, dfoRef what it would have measured with these states and the
 * calibrated offsets, so that the residuals of every fix become
 * pathDifference(E) - c (dtoTarget - timeOffset), and the same for the
 * frequencies. With one reference at the epoch's states they are the
 * anchor's measured values, bit for bit. A null or unusable calibration
 * copies the measurement unchanged; a null measurement or calibrated
 * writes nothing.
 *
 * Example: TwoStar_CALIBRATED(&m, &cal, &mc); TwoStar_FIX(&mc, NULL, &report);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_CALIBRATED(const Measurement *measurement,
                                                 const Calibration *calibration, Measurement *calibrated);

/* What a fix assumes beyond its measurement: the calibration and the
 * emitter's height. */
typedef struct FixPrior {
    const Calibration *calibration; /* NULL: the measurement's own reference
                                       and the satellite sigmas of its
                                       ErrorSigmas, as today's fix */
    double assumedHeight;           /* m above the ellipsoid, -1000 .. 10000;
                                       0 is today's fix */
    double heightSigma;             /* m, 0 or 1e-50 .. 1e50: how far the
                                       true height may be from it */
} FixPrior;

/* The default: no calibration, on the ellipsoid, height exactly known. */
#define TWOSTAR_NO_PRIOR {0, 0.0, 0.0}

/* The error ellipse of TwoStar_ERRC and its parts, all on the local
 * horizontal plane at the point, east and north (m^2). */
typedef struct ConsiderQuality {
    FixQuality quality;   /* the ellipse and CEP50 of the whole covariance */
    double covarianceEast, covarianceNorth, covarianceEastNorth; /* whole */
    double noiseEast, noiseNorth, noiseEastNorth;  /* the measured
                             differences' share */
    double considerEast, considerNorth, considerEastNorth; /* the share of
                             the remaining ephemeris and offset errors */
    double heightShiftEast, heightShiftNorth; /* m per m: where the fix
                             moves when the emitter stands one metre above
                             the assumed height; times heightSigma squared
                             the height's share */
    double residualCorrelation; /* -1 .. 1: the correlation of the two
                             residuals' errors, through the satellites'
                             errors common to both lines */
} ConsiderQuality;

/*
 * TwoStar_ERRC: TwoStar_ERR with the errors a calibration leaves and the
 * emitter's height.
 *
 *   measurement  read; the target's (as for TwoStar_CALIBRATED)
 *   prior        read; NULL for TWOSTAR_NO_PRIOR
 *   point        read; a solution, e.g. of TwoStar_FIXC
 *   quality      written
 *
 * The consider model: a fix solves A d = -r for the position on the
 * horizontal plane, A the residuals' surface gradients. With a
 * calibration the residual errors are r = e + G x + b, e the target's
 * measured differences (variances (c sigmas.timeDifference)^2 and
 * sigmas.frequencyDifference^2, the target's alone), x and b the errors of
 * the corrected states and offsets with the calibration's joint covariance
 * C and G the target term's gradient with respect to the states. So the
 * residuals' covariance is N + [G I] C [G I]^T, correlated between the two
 * lines through the common states, and the position's A^-1 (...) A^-T.
 * With one reference at the epoch this is TwoStar_ERR's with the prior as
 * satellite sigmas (to rounding). Without a calibration the residuals'
 * covariance is TwoStar_ERR's, and with heightSigma 0 quality is its
 * record bit for bit. The height's share: the point is held at the
 * assumed height, so a height error h moves it by A^-1 g h, g the
 * residuals' gradient upwards; heightSigma^2 times that shift's square is
 * added.
 *
 * quality.quality as TwoStar_ERR, with status INVALID_INPUT also for an
 * unusable calibration or height; the other fields are +infinity (the
 * correlation 0) unless the status is OK.
 *
 * Example:
 *   const FixPrior prior = {&cal, 0, 50};
 *   ConsiderQuality q;
 *   TwoStar_ERRC(&m, &prior, &report.primary.point, &q);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_ERRC(const Measurement *measurement, const FixPrior *prior,
                                           const GeoPoint *point, ConsiderQuality *quality);

/*
 * TwoStar_FIXC: TwoStar_FIXS of the calibrated measurement at the assumed
 * height.
 *
 *   measurement  read; the target's
 *   prior        read; NULL for TWOSTAR_NO_PRIOR
 *   settings     read; NULL for TWOSTAR_STANDARD_SETTINGS
 *   report       written
 *
 * The fix of TwoStar_FIXS over the measurement TwoStar_CALIBRATED makes
 * (the measurement itself without a calibration), and where assumedHeight
 * is not 0 each solution with a point refined again onto the surface that
 * height above the ellipsoid (Gauss-Newton on both residuals and the
 * geodetic height, at most 20 passes; passes counts them), its residuals,
 * status and visibility taken there. With assumedHeight 0 the report is
 * TwoStar_FIXS's bit for bit. An unusable calibration or height gives
 * INVALID_INPUT. A null report is skipped.
 *
 * Example: const FixPrior prior = {&cal, 1500, 0}; TwoStar_FIXC(&m, &prior, NULL, &report);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_FIXC(const Measurement *measurement, const FixPrior *prior,
                                           const FixSettings *settings, FixReport *report);

/*
 * TwoStar_MULTIC: TwoStar_MULTIS over calibrated measurements at the assumed
 * height, with the common errors in its ellipse.
 *
 *   measurements, count, settings, fix, alternative, fits  as TwoStar_MULTIS
 *   prior        read; NULL for TWOSTAR_NO_PRIOR
 *
 * Each measurement is calibrated as TwoStar_CALIBRATED does (the one
 * correction for all: measurements within a short span of the epoch), with
 * its satellite sigmas 0 and its measured differences weighted by the
 * target's own variance; TwoStar_MULTIS combines them, and where
 * assumedHeight is not 0 its positions are solved again on the surface at
 * that height. The calibration's errors are common to all measurements, so
 * no number of them averages them out: the ellipse adds M^-1 T C T^T M^-1,
 * M = sum A^T W A over the measurements, T = sum A^T W [G I], and the
 * height's share the same way. Without a calibration the measurements and
 * their sigmas are used as given. position.height is the assumed height.
 * An unusable calibration or height gives INVALID_INPUT.
 *
 * Example: TwoStar_MULTIC(ms, n, &prior, NULL, &fix, NULL, NULL);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_MULTIC(const Measurement *measurements, int count,
                                             const FixPrior *prior, const FixSettings *settings,
                                             MultiFix *fix, MultiFix *alternative, MeasurementFit *fits);

/* ---- Time and frequency difference measured from two recordings ------- */

/* Values of MeasureResult.status. */
#define TWOSTAR_MEASURE_FOUND 0          /* the peak, refined */
#define TWOSTAR_MEASURE_NO_PEAK 1        /* no cell above the detection threshold;
                                            the best one is given, refined */
#define TWOSTAR_MEASURE_ON_EDGE 2        /* the peak lies on the window's edge:
                                            widen it; the values are given */
#define TWOSTAR_MEASURE_AMBIGUOUS 3      /* a second peak within ambiguityRatio of
                                            the first; the higher one is given */
#define TWOSTAR_MEASURE_INVALID_INPUT 4  /* null pointer, bad length/rate/window,
                                            non-finite or all-zero samples, the same
                                            recording twice, no memory for the
                                            window, or a rate so extreme that a
                                            result overflows; every value 0 */

/* The most complex samples one recording may hold (FFTW counts in int). */
#define TWOSTAR_MEASURE_MAX_SAMPLES 268435456LL
/* The most cells (lags times frequency bins) one window may hold. */
#define TWOSTAR_MEASURE_MAX_CELLS 16777216LL

/* What TwoStar_MEASURE searches, and where. */
typedef struct MeasureSettings {
    double sampleRateHz;          /* common sample rate of both recordings, > 0 */
    double channelOffsetHz;       /* carrier centre relative to the recordings'
                                     centre; ignored when the bandwidth is 0 */
    double channelBandwidthHz;    /* occupied bandwidth; 0 = the whole recording.
                                     The channel must lie within +-sampleRateHz/2 */
    double dtoMinSeconds, dtoMaxSeconds;  /* window of time differences searched;
                                             within +-half the recording's length */
    double dfoMinHertz, dfoMaxHertz;      /* window of frequency differences
                                             searched; its width at most half the
                                             channel's sample rate, its ends within
                                             +-half of it */
    double detectionThreshold;    /* post-integration SNR [dB] the peak must reach;
                                     0 = the default 10 log10(ln(1000 cells)), the
                                     level noise alone passes somewhere in a window
                                     of that many cells once in 1000 */
    double ambiguityRatio;        /* 0 = the default 0.7; else in (0, 1] */
} MeasureSettings;

/* What TwoStar_MEASURE found. */
typedef struct MeasureResult {
    double dtoSeconds;        /* arrival via satellite 2 minus via satellite 1 */
    double dfoHertz;          /* frequency via 2 minus via 1 */
    double coherence;         /* normalised peak |A| / sqrt(E1 E2), 0..1 */
    double snrDb;             /* after integration, estimated from the coherence */
    double dtoSigmaSeconds;   /* from the bound stated below */
    double dfoSigmaHertz;
    double bandwidthHz;       /* the signal's measured RMS bandwidth */
    double secondPeakRatio;   /* second peak / first, magnitudes; 0 when none */
    int status;               /* TWOSTAR_MEASURE_* */
} MeasureResult;

/* The coarse surface, for plots: caller-owned, filled on request. */
typedef struct MeasureSurface {
    float *values;        /* lags * bins coherences (as MeasureResult.coherence),
                             row-major by bin (bin * lags + lag) */
    int lags, bins;       /* capacity given by the caller; written: the counts
                             used. When the capacity is smaller, values is left
                             alone and the counts say what a second call needs */
    double dtoFirstSeconds, dtoStepSeconds;   /* written */
    double dfoFirstHertz, dfoStepHertz;       /* written */
} MeasureSurface;

/*
 * TwoStar_MEASURE: the time and frequency difference of one carrier, where
 * the cross-ambiguity surface of two recordings peaks.
 *
 *   recording1  read; received via satellite 1: interleaved I, Q floats,
 *               `samples` complex samples
 *   recording2  read; received via satellite 2, the same length, its first
 *               sample taken at the same instant
 *   samples     complex samples of each recording, 16 ..
 *               TWOSTAR_MEASURE_MAX_SAMPLES
 *   settings    read
 *   result      written
 *   surface     NULL, or filled as its comment says
 *
 * Convention: recording2(t) = recording1(t - dto) exp(i 2 pi dfo t) (plus
 * noise) gives dtoSeconds = dto and dfoHertz = dfo, the signs of TwoStar_SCX
 * and TwoStar_PCX.
 *
 * The surface is A(tau, f) = sum_n x2[n] conj(x1(n - tau)) exp(-i 2 pi f n),
 * x1 taken as 0 outside the recording. The algorithm:
 *  1. Channel: each recording's spectrum (one FFT) is cut to the channel and
 *     brought back (one smaller inverse FFT): an ideal band-pass filter, a
 *     shift to 0 Hz and a decimation to about the channel's bandwidth.
 *  2. Coarse: the decimated recordings are cut into blocks short enough that
 *     the frequency window turns the phase by at most a quarter turn across
 *     one; in each block the correlation over every lag of the window comes
 *     from FFTs, and an FFT across the blocks, for every lag, gives every
 *     frequency bin (spacing about 1 / duration). The cost grows as
 *     samples * log + cells * log, never samples * cells.
 *  3. Fine: from the best cell, the surface is evaluated exactly at
 *     fractional delays (a phase ramp on the spectrum) and frequencies, the
 *     two alternately, each by a scan in steps of 1/20 of a cell over 1.5
 *     cells either side and a golden-section search to 1e-5 of a cell,
 *     until the frequency moves by less than 1/1000 of a bin (usually two
 *     rounds). Each evaluation is the full sum over the samples, gathered
 *     once per round into 256 blocks of Taylor moments (error below 1e-8).
 *  4. Coherence rho = |A| / sqrt(E1 E2) at the refined peak (E the energies
 *     of the decimated recordings over their overlap); post-integration SNR
 *     = K rho^2 / (1 - rho^2) - 1 with K the independent samples (channel
 *     bandwidth times duration); the status from the threshold, the window's
 *     edge and the highest other local maximum outside the main lobe.
 * Sigmas, the Cramer-Rao bound for a deterministic signal received twice in
 * white noise (S. Stein, "Algorithms for ambiguity function processing",
 * IEEE Trans. ASSP 29(3), 1981, with B T gamma = 2 SNR):
 *     dtoSigma = 1 / (2 pi Brms sqrt(2 SNR)),  dfoSigma = 1 / (2 pi Trms sqrt(2 SNR)),
 * Brms the RMS bandwidth of the cross-spectrum about its mean, Trms the RMS
 * duration of the aligned product about its mean (duration / sqrt(12) for a
 * steady carrier), both measured at the peak.
 *
 * Uses FFTW in single precision (the samples are floats; sums are double).
 * Plans are made once per size (by FFTW's estimate: measuring takes seconds
 * per size) and kept; planning is serialised, so calls from several threads
 * are safe. Memory: a few copies of the decimated recordings plus some 20
 * bytes per cell. Built when the library is configured with TWOSTAR_MEASURE
 * (the default; the Windows cross build leaves it out).
 *
 * Example (1 ms of 1 MHz recordings, a 200 kHz carrier at +100 kHz):
 *   MeasureSettings s = {1e6, 1e5, 2e5, -5e-5, 5e-5, -2e3, 2e3, 0, 0};
 *   MeasureResult r;
 *   TwoStar_MEASURE(iq1, iq2, 1000, &s, &r, NULL);
 *   if (r.status == TWOSTAR_MEASURE_FOUND) printf("%g s %g Hz\n", r.dtoSeconds, r.dfoHertz);
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_MEASURE(const float *recording1, const float *recording2,
                                              long long samples, const MeasureSettings *settings,
                                              MeasureResult *result, MeasureSurface *surface);

/* ---- Names of statuses --------------------------------------------------- */

/* The families of statuses. Each family numbers its own values, so a value
 * means something only with its family: INVALID_INPUT, for one, is 1 among
 * the quality statuses, 5 among the fix statuses and 1 among the combined
 * fix's. */
#define TWOSTAR_STATUS_QUALITY 0 /* FixQuality.status: TWOSTAR_QUALITY_* */
#define TWOSTAR_STATUS_FIX 1     /* FixSolution.status: TWOSTAR_FIX_* */
#define TWOSTAR_STATUS_MULTI 2   /* MultiFix.status: TWOSTAR_MULTI_* */
#define TWOSTAR_STATUS_CHECK 3   /* CheckFinding.code: TWOSTAR_CHECK_* */
#define TWOSTAR_STATUS_MEASURE 4 /* MeasureResult.status: TWOSTAR_MEASURE_* */
#define TWOSTAR_STATUS_ORBIT 5   /* OrbitState.status: TWOSTAR_ORBIT_* */
#define TWOSTAR_STATUS_CALIBRATION 6 /* Calibration.status: TWOSTAR_CALIBRATION_* */

/*
 * TwoStar_NAME: the name of a status, the part of its macro after the
 * family in lower camel case ("ok", "parallelLines", "noSecondCrossing",
 * "notVisible", "sat1Radius"), as a static string the caller must not
 * release; "unknown" for a value or family not defined here.
 *
 * Example: printf("%s\n", TwoStar_NAME(TWOSTAR_STATUS_FIX, report.primary.status));
 */
TWOSTAR_API const char *TWOSTAR_CALL TwoStar_NAME(int family, int status);

#ifdef __cplusplus
}
#endif

#endif /* TWOSTAR_H */
