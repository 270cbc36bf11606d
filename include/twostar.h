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
 * Threads: the library keeps no state between calls; calls that do not share
 * out-parameters may run concurrently.
 */
#ifndef TWOSTAR_H
#define TWOSTAR_H

#define TWOSTAR_VERSION_MAJOR 1
#define TWOSTAR_VERSION_MINOR 0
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

/* One latitude row of a traced line. -1 marks an absent crossing. */
typedef struct LineRow {
    double lat;  /* degrees */
    double lonA; /* first crossing longitude, degrees */
    double lonB; /* second crossing longitude, degrees, or -1 */
} LineRow;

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
 *   sat1, sat2         read; only the positions are used
 *   station1, station2 read; the stations receiving satellite 1 and 2
 *   refSite            read; the reference emitter's site
 *   area               read
 *   dtoTarget, dtoRef  seconds: arrival via satellite 2 minus via satellite 1
 *   rows               written: the row array (LineRow records back to back,
 *                      3 * rowCount doubles) or NULL when there are no rows
 *   rowCount           written: the number of rows
 *
 * The row array belongs to the caller, who releases it with freeBuff and by
 * no other means. Rows come in rising latitude; lonB is -1 where a row has one
 * crossing. An area with latMin > latMax, lonMin >= lonMax or a bound that is
 * not finite gives an empty line, as does a failed allocation. A null out-
 * pointer is skipped.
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
 * All six in one common unit (any unit). Other parameters as TwoStar_SCX.
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_PCX(const SatState *sat1, const SatState *sat2,
                                          const GeoPoint *station1, const GeoPoint *station2,
                                          const GeoPoint *refSite, const SearchArea *area,
                                          double dfoTarget, double dfoRef,
                                          double fUpTarget, double fDownTarget,
                                          double fUpRef, double fDownRef,
                                          double **rows, int *rowCount);

/*
 * freeBuff: release a row array received through the rows parameter of
 * TwoStar_SCX or TwoStar_PCX. NULL is accepted and does nothing.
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
 * is taken as independent, zero-mean and normal. */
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
                                            deviation negative or not finite,
                                            or a point latitude beyond +-90
                                            (the no-solution sentinel 999) */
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
                                            negative or not finite, or an
                                            elevation mask out of range */
#define TWOSTAR_FIX_NOT_VISIBLE 6        /* the point is given and solves the
                                            equations as far as FOUND or
                                            NOT_CONVERGED would say, but a
                                            satellite stands below the
                                            elevation mask there: no signal
                                            from the point reaches it */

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
 * but for the order of a solution that cannot be seen (TwoStar_FIXS) and
 * for a crossing so found where DTFO_DW gives no point, a point that is no
 * crossing, or the primary's point again.
 * Lines are traced and crossings compared in the area's own longitudes;
 * only the solutions are brought into (-180, 180].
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
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_FIXS(const Measurement *measurement, const FixSettings *settings,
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
#define TWOSTAR_MULTI_INVALID_INPUT 1  /* a null pointer, count < 1, a
                                          standard deviation of a measured
                                          difference not positive or not
                                          finite, one of a satellite's state
                                          negative or not finite, or a grid
                                          TwoStar_FIX refuses */
#define TWOSTAR_MULTI_NO_CANDIDATE 2   /* no single-measurement fix gave a
                                          starting point */
#define TWOSTAR_MULTI_SINGULAR 3       /* the measurements do not determine
                                          a position */
#define TWOSTAR_MULTI_NOT_CONVERGED 4  /* the solve did not settle within 50
                                          steps, or no shorter step lowered
                                          the cost; the last position and
                                          its ellipse are given */

/* The combined position of TwoStar_MULTI. */
typedef struct MultiFix {
    GeoPoint position;      /* on the ellipsoid (height 0); longitude in
                               (-180, 180]; 999 unless status is OK or
                               NOT_CONVERGED */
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
    int candidates;         /* starting points the solve was run from */
    int iterations;         /* of the solve that was kept */
    int status;             /* TWOSTAR_MULTI_* */
} MultiFix;

/*
 * TwoStar_MULTI: one position from count measurements.
 *
 * Every measurement is first fixed alone (TwoStar_FIX over grid, NULL for
 * the standard grid); from each solution found, a weighted Gauss-Newton
 * solve over all 2 * count residuals moves the position on the ellipsoid
 * surface, each measurement weighted by the covariance of its two residuals
 * that its sigmas give (as TwoStar_ERR propagates them). The candidate with
 * the smallest cost is kept: a mirror crossing of one measurement does not
 * persist in measurements taken as the satellites drift.
 *
 *   measurements  read; count records
 *   grid          read; NULL for TWOSTAR_STANDARD_GRID
 *   fix           written
 *   fits          written when not NULL and count >= 1: count records, in
 *                 input order
 *
 * Starting points are the solutions TwoStar_FIX gives as FOUND or
 * NOT_CONVERGED, primary and secondary of every measurement; those within 5 m
 * of an earlier one are dropped. The unknowns are the two horizontal
 * coordinates of a point at height 0; each Gauss-Newton step is halved until
 * the cost falls, and a solve ends when a step is shorter than 1 mm or than
 * 1/1000 of the position's standard deviation along it. The covariance is
 * (J^T W J)^-1 on the local east/north plane of the position, the ellipse and
 * CEP50 follow from it as in TwoStar_ERR.
 *
 * Status INVALID_INPUT, NO_CANDIDATE (also when memory runs out) or SINGULAR
 * (no start led to a regular normal matrix): position 999; semi-axes, cep50,
 * both variances and cost +infinity; orientation, the covariance of east and
 * north, degreesOfFreedom, pValue, outliers and iterations 0; candidates as
 * counted; every fit +infinity with outlier 0. No field is ever NaN. A null
 * fix is skipped and nothing is written.
 */
TWOSTAR_API void TWOSTAR_CALL TwoStar_MULTI(const Measurement *measurements, int count,
                                            const FixGrid *grid, MultiFix *fix,
                                            MeasurementFit *fits);

/* ---- Names of statuses --------------------------------------------------- */

/* The families of statuses. Each family numbers its own values, so a value
 * means something only with its family: INVALID_INPUT, for one, is 1 among
 * the quality statuses, 5 among the fix statuses and 1 among the combined
 * fix's. */
#define TWOSTAR_STATUS_QUALITY 0 /* FixQuality.status: TWOSTAR_QUALITY_* */
#define TWOSTAR_STATUS_FIX 1     /* FixSolution.status: TWOSTAR_FIX_* */
#define TWOSTAR_STATUS_MULTI 2   /* MultiFix.status: TWOSTAR_MULTI_* */

/*
 * TwoStar_NAME: the name of a status, the part of its macro after the
 * family in lower camel case ("ok", "parallelLines", "noSecondCrossing",
 * "notVisible"), as a static string the caller must not release; "unknown"
 * for a value or family not defined here.
 */
TWOSTAR_API const char *TWOSTAR_CALL TwoStar_NAME(int family, int status);

#ifdef __cplusplus
}
#endif

#endif /* TWOSTAR_H */
