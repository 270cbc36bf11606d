"""The binding's records: what its functions take and return, and what a scenario file holds."""
from __future__ import annotations

import enum
from typing import NamedTuple, Optional, Union


class SatState(NamedTuple):
    """A satellite's ECEF position (m) and velocity (m/s)."""
    x: float
    y: float
    z: float
    vx: float
    vy: float
    vz: float


class GeoPoint(NamedTuple):
    """Longitude (degrees east), latitude (degrees north), height above the ellipsoid (m)."""
    lon: float
    lat: float
    height: float


class SearchArea(NamedTuple):
    """The part of the Earth's surface a line is traced in, degrees."""
    lat_min: float
    lat_max: float
    lon_min: float
    lon_max: float


class Row(NamedTuple):
    """One latitude row of a line, degrees: its first crossing longitude, and its second or None."""
    lat: float
    lon_a: float
    lon_b: Optional[float]


class Fix(NamedTuple):
    """The primary and secondary solution of a fix; None where a solution does not exist."""
    primary: Optional[GeoPoint]
    secondary: Optional[GeoPoint]


class ErrorSigmas(NamedTuple):
    """Standard deviations of independent, zero-mean normal errors.

    time_difference: s, of each measured time difference, target and reference
    alike; frequency_difference: of each measured frequency difference, in the
    carriers' unit; sat_position: m, of each ECEF position component of each
    satellite; sat_velocity: m/s, of each ECEF velocity component of each
    satellite. The satellites' default 0 means their states are exact. Each
    must be finite and not negative (ValueError otherwise), and is 0 or within
    1e-50 .. 1e50 in its unit for the library (INVALID_INPUT otherwise).
    """
    time_difference: float
    frequency_difference: float
    sat_position: float = 0.0
    sat_velocity: float = 0.0


class _Named(enum.IntEnum):
    """An IntEnum that prints as its name ("FOUND"), in str() and in f-strings alike.

    Its value, comparisons and arithmetic are those of the integer; a numeric
    format ("{:d}") still gives the number.
    """

    def __str__(self) -> str:
        return self.name

    def __format__(self, spec: str) -> str:
        return int.__format__(self, spec) if spec[-1:] in tuple("bcdnoxX") else format(self.name, spec)


class QualityStatus(_Named):
    """Whether a FixQuality holds an error ellipse, and if not, why.

    OK: every field holds its value.
    INVALID_INPUT: no solution (None), or a point latitude beyond +-90.
    NOT_FINITE: the point, or a residual or a derivative there, is not finite.
    FLAT_RESIDUAL: a residual does not change along the surface (satellites at rest).
    PARALLEL_LINES: the two lines run parallel at the point.
    """
    OK = 0
    INVALID_INPUT = 1
    NOT_FINITE = 2
    FLAT_RESIDUAL = 3
    PARALLEL_LINES = 4


class FixQuality(NamedTuple):
    """How well a solution is determined.

    tdoa_residual: m, the time-difference residual at the point;
    fdoa_residual: the frequency-difference residual, in the carriers' unit;
    height: m above the ellipsoid; crossing_angle: degrees (0 to 90) at which
    the two lines cross; semi_major, semi_minor: m, the 1-sigma error ellipse
    on the local horizontal plane; orientation: degrees clockwise from north of
    its major axis, in [0, 180); cep50: m, the radius of the circle around the
    point that holds half the fixes; status: a QualityStatus.

    Unless status is OK, the axes and cep50 are float('inf') and both angles
    0; the residuals and height are inf where they cannot be evaluated. No
    field is ever None or NaN.
    """
    tdoa_residual: float
    fdoa_residual: float
    height: float
    crossing_angle: float
    semi_major: float
    semi_minor: float
    orientation: float
    cep50: float
    status: QualityStatus


class Measurement(NamedTuple):
    """Everything one fix is computed from.

    The records as for fix(); the time differences in seconds, the frequency
    differences and carriers in hertz; sigmas: the ErrorSigmas of this
    measurement, all 0 when unknown (fix_many needs both measurement sigmas
    positive).
    """
    sat1: SatState
    sat2: SatState
    station1: GeoPoint
    station2: GeoPoint
    ref_site: GeoPoint
    dto_target: float
    dfo_target: float
    dto_ref: float
    dfo_ref: float
    f_up_target: float
    f_down_target: float
    f_up_ref: float
    f_down_ref: float
    sigmas: ErrorSigmas = ErrorSigmas(0.0, 0.0)


class FixGrid(NamedTuple):
    """Where and how finely the two lines of a fix are traced.

    area: SearchArea, latitudes within -90..90; any longitudes with
    lon_min < lon_max <= lon_min + 360, so an area across the antimeridian is
    e.g. 170..200. tdoa_step, fdoa_step: degrees, the rows and cells of the
    time- and the frequency-difference line (the defaults are the standard
    fix's); each line at most 1e8 cells.
    """
    area: SearchArea
    tdoa_step: float = 0.1
    fdoa_step: float = 0.3


STANDARD_GRID = FixGrid(SearchArea(-60.0, 60.0, 0.0, 150.0))  # the grid of fix(), at FixGrid's default steps


class FixStatus(_Named):
    """What became of one solution of fix_over.

    FOUND: the point solves both equations.
    NO_LINE: a line has no row in the area (both solutions).
    NO_SECOND_CROSSING: secondary only: the lines come no closer than 1.2
        degrees away from the primary crossing.
    SINGULAR: the refinement met a singular system or left the finite numbers.
    NOT_CONVERGED: the point is given, but its final residuals exceed the
        tolerance.
    INVALID_INPUT: the grid or the mask refused (a step not positive, an area
        out of range, a grid too fine to trace, a mask outside -90..90), or a
        sigma of a measured difference out of its range (ErrorSigmas); both
        solutions.
    NOT_VISIBLE: the point is given and solves the equations as FOUND or
        NOT_CONVERGED would say, but a satellite stands below the elevation
        mask there, so no signal from the point reaches it: it cannot be the
        emitter. Never the primary while the secondary can be seen (the two
        then change places).
    SAME_AS_PRIMARY: secondary only: its refinement ended within a millimetre
        of the primary's point, the same crossing approached twice (as where
        the lines meet at a few degrees); no second solution, no point.
    """
    FOUND = 0
    NO_LINE = 1
    NO_SECOND_CROSSING = 2
    SINGULAR = 3
    NOT_CONVERGED = 4
    INVALID_INPUT = 5
    NOT_VISIBLE = 6
    SAME_AS_PRIMARY = 7


class FixSolution(NamedTuple):
    """One solution of fix_over.

    point: GeoPoint, longitude in (-180, 180], or None unless status is FOUND,
    NOT_CONVERGED or NOT_VISIBLE; tdoa_residual: m, fdoa_residual: Hz, the
    final residuals (inf without a point); passes: refinement passes until the
    point settled to a micrometre (at most 20); status: a FixStatus.
    """
    point: Optional[GeoPoint]
    tdoa_residual: float
    fdoa_residual: float
    passes: int
    status: FixStatus


class FixReport(NamedTuple):
    """The primary and secondary solution of fix_over."""
    primary: FixSolution
    secondary: FixSolution


class BatchSolutions(NamedTuple):
    """One solution of every measurement of fix_batch, field by field, in input order.

    Each field is a numpy array (as_array) or a list. lon, lat, height:
    degrees, degrees, m, NaN (in a list None) where FixSolution.point would be
    None; tdoa_residual (m), fdoa_residual (Hz): the final residuals, inf
    without a point; passes: ints; status: ints of FixStatus in an array,
    FixStatus in a list.
    """
    lon: object
    lat: object
    height: object
    tdoa_residual: object
    fdoa_residual: object
    passes: object
    status: object


class BatchFix(NamedTuple):
    """The primary and secondary solutions of fix_batch."""
    primary: BatchSolutions
    secondary: BatchSolutions


class MultiStatus(_Named):
    """What became of a combined fix of fix_many, or of its alternative.

    OK: the position and its ellipse are given; for an alternative, the
        measurements rule it out (its cost lies far above the fix's).
    INVALID_INPUT: no measurement, or the grid or the mask refused.
    NO_CANDIDATE: no single-measurement fix gave a starting point, or no solve
        ended where every satellite can be seen.
    SINGULAR: the measurements do not determine a position.
    NOT_CONVERGED: the solve did not settle; the last position and its
        ellipse are given.
    AMBIGUOUS: a second position fits about as well, and the measurements
        cannot tell the two apart: the fix and its alternative are equally
        good answers, each with its ellipse, and either may be the emitter.
        Always so for one measurement whose second crossing can be seen, and
        for measurements of one geometry (copies of one record, or the same
        satellites with noise alone differing). To decide, add measurements
        taken as the satellites drift (a few hours of a geostationary pair
        move the wrong crossing thousands of kilometres, and its cost then
        grows beyond doubt), or search a smaller grid or raise the elevation
        mask where what you know of the emitter excludes one of the two.
    """
    OK = 0
    INVALID_INPUT = 1
    NO_CANDIDATE = 2
    SINGULAR = 3
    NOT_CONVERGED = 4
    AMBIGUOUS = 5


class MeasurementFit(NamedTuple):
    """How one measurement fits the combined position.

    tdoa_residual: m, fdoa_residual: Hz, at the position; tdoa_normalised,
    fdoa_normalised: the pair whitened by its covariance (uncorrelated, unit
    variance); outlier: True where either exceeds 3 in magnitude.
    """
    tdoa_residual: float
    fdoa_residual: float
    tdoa_normalised: float
    fdoa_normalised: float
    outlier: bool


class MultiFix(NamedTuple):
    """The combined position of fix_many.

    position: GeoPoint at height 0, longitude in (-180, 180], or None unless
    status is OK, NOT_CONVERGED or AMBIGUOUS; semi_major, semi_minor (m),
    orientation (degrees clockwise from north, 0..180) and cep50 (m): the
    1-sigma error ellipse as in FixQuality; covariance_east, covariance_north,
    covariance_east_north: m^2, the position's covariance on the local
    horizontal; cost: the sum of the squared normalised residuals;
    degrees_of_freedom: 2 * count - 2; p_value: the chance that consistent
    measurements give a cost at least this large; outliers: how many
    measurements are flagged; candidates: starting points solved from;
    iterations: of the solve kept; status: a MultiStatus; fits: one
    MeasurementFit per measurement at the position, in input order;
    alternative: the second-best position, a MultiFix (its fits and its own
    alternative None), or None where no second minimum was found (and where
    the fix has no position). Where status is AMBIGUOUS, so is the
    alternative's: the measurements cannot tell the two apart.
    """
    position: Optional[GeoPoint]
    semi_major: float
    semi_minor: float
    orientation: float
    cep50: float
    covariance_east: float
    covariance_north: float
    covariance_east_north: float
    cost: float
    degrees_of_freedom: int
    p_value: float
    outliers: int
    candidates: int
    iterations: int
    status: MultiStatus
    fits: Optional[tuple]
    alternative: Optional["MultiFix"]


class Severity(_Named):
    """How grave a CheckFinding is.

    WARNING: unusual; the fix may still be right.
    ERROR: the fix would be wrong or find nothing.
    """
    WARNING = 1
    ERROR = 2


class CheckCode(_Named):
    """What a CheckFinding found: one code for each kind of mistake and its
    subject (which satellite, which site, which carrier), numbered as the
    library numbers them. Each code is found at most once a check, and each
    finding's message says what it means, with its numbers and units."""
    NULL_MEASUREMENT = 1
    SAT1_POSITION_NOT_FINITE = 2
    SAT1_VELOCITY_NOT_FINITE = 3
    SAT2_POSITION_NOT_FINITE = 4
    SAT2_VELOCITY_NOT_FINITE = 5
    STATION1_NOT_FINITE = 6
    STATION2_NOT_FINITE = 7
    REF_SITE_NOT_FINITE = 8
    EMITTER_NOT_FINITE = 9
    TIME_DIFFERENCES_NOT_FINITE = 10
    FREQUENCY_DIFFERENCES_NOT_FINITE = 11
    CARRIERS_NOT_FINITE = 12
    SIGMAS_INVALID = 13
    SAT1_RADIUS = 14
    SAT2_RADIUS = 15
    SAT1_INERTIAL_VELOCITY = 16
    SAT2_INERTIAL_VELOCITY = 17
    SAT1_SPEED = 18
    SAT2_SPEED = 19
    SATELLITES_COINCIDE = 20
    STATION1_LATITUDE = 21
    STATION2_LATITUDE = 22
    REF_SITE_LATITUDE = 23
    EMITTER_LATITUDE = 24
    STATION1_HEIGHT = 25
    STATION2_HEIGHT = 26
    REF_SITE_HEIGHT = 27
    EMITTER_HEIGHT = 28
    SAT1_BELOW_HORIZON_OF_STATION1 = 29
    SAT2_BELOW_HORIZON_OF_STATION2 = 30
    SAT1_BELOW_HORIZON_OF_REF_SITE = 31
    SAT2_BELOW_HORIZON_OF_REF_SITE = 32
    SAT1_BELOW_HORIZON_OF_EMITTER = 33
    SAT2_BELOW_HORIZON_OF_EMITTER = 34
    CARRIER_UP_TARGET = 35
    CARRIER_DOWN_TARGET = 36
    CARRIER_UP_REF = 37
    CARRIER_DOWN_REF = 38
    TIME_DIFFERENCE_UNREACHABLE = 39
    FREQUENCY_DIFFERENCE_UNREACHABLE = 40
    TIME_SIGMA_LARGE = 41
    FREQUENCY_SIGMA_LARGE = 42


class CheckFinding(NamedTuple):
    """One mistake check() found in a measurement.

    code: a CheckCode; severity: a Severity, always that of the code; value:
    the quantity found and limit: the bound it breaks, both in the code's unit
    (m, s, Hz, m/s, degrees, or a count of numbers); fits_as: a power of ten p
    such that the value read as 10^p of that unit would pass (3 for kilometres
    where metres are expected, -6 for microseconds where seconds are), 0 when
    none does; message: the library's sentence for the finding.
    """
    code: CheckCode
    severity: Severity
    value: float
    limit: float
    fits_as: int
    message: str


class Carriers(NamedTuple):
    """Carrier frequencies, Hz: the target's and the reference's uplink and downlink."""
    f_up_target: float
    f_down_target: float
    f_up_ref: float
    f_down_ref: float


class MeasuredDifferences(NamedTuple):
    """The measured differences, arrival via satellite 2 minus via satellite 1: s, Hz, s, Hz."""
    dto_target: float
    dfo_target: float
    dto_ref: float
    dfo_ref: float


class ReferenceObservation(NamedTuple):
    """A further reference of a scenario: site GeoPoint, dto (s) and dfo (Hz)
    measured, f_up and f_down its carriers (Hz; 0 for the scenario's reference
    carriers)."""
    site: GeoPoint
    dto: float
    dfo: float
    f_up: float = 0.0
    f_down: float = 0.0


class Scenario(NamedTuple):
    """One observation as a scenario file holds it (see load_scenario).

    measurements: MeasuredDifferences, None in a file meant for simulation;
    search_area: SearchArea where lines and maps are traced, and where the
    scenario's fix searches without a grid; grid: FixGrid of the fix; sigmas:
    ErrorSigmas of each measured difference (the library's convention);
    emitter: the true position, when known; id: a string or an int that
    results repeat; epoch_utc: the instant of the measurement (seconds since
    1970-01-01 UTC) where the file gives one, as it must for satellites given
    by their orbit; references: further ReferenceObservation beyond
    ref_site, with which fix_scenario calibrates first; assumed_height,
    height_sigma: m, the emitter's assumed height and its uncertainty.
    Absent optional parts are None ("" for description).
    """
    sat1: SatState
    sat2: SatState
    station1: GeoPoint
    station2: GeoPoint
    ref_site: GeoPoint
    carriers: Carriers
    measurements: Optional[MeasuredDifferences] = None
    search_area: Optional[SearchArea] = None
    grid: Optional[FixGrid] = None
    sigmas: Optional[ErrorSigmas] = None
    emitter: Optional[GeoPoint] = None
    description: str = ""
    id: Optional[Union[str, int]] = None
    epoch_utc: Optional[float] = None
    references: tuple = ()
    assumed_height: float = 0.0
    height_sigma: float = 0.0

    def measurement(self) -> Measurement:
        """The Measurement of fix_over and fix_many; ValueError without measurements."""
        if self.measurements is None:
            raise ValueError('the scenario has no "measurements"')
        values = (self.sat1, self.sat2, self.station1, self.station2, self.ref_site, *self.measurements,
                  *self.carriers)
        return Measurement(*values) if self.sigmas is None else Measurement(*values, self.sigmas)

    def fix_grid(self) -> FixGrid:
        """Where the scenario's fix searches: its grid; else its search area at the
        standard steps (0.1 and 0.3 degrees); else STANDARD_GRID."""
        if self.grid is not None:
            return self.grid
        if self.search_area is not None:
            return STANDARD_GRID._replace(area=self.search_area)
        return STANDARD_GRID
