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
    """One latitude row of a line: up to two crossing longitudes, None where absent; degrees."""
    lat: float
    lon_a: Optional[float]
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
    must be finite and not negative (ValueError otherwise).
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
    """Whether a FixQuality holds an error ellipse, and if not, why."""
    OK = 0
    INVALID_INPUT = 1   # no solution (None), or a point latitude beyond +-90
    NOT_FINITE = 2      # the point, or a residual or a derivative there, is not finite
    FLAT_RESIDUAL = 3   # a residual does not change along the surface (satellites at rest)
    PARALLEL_LINES = 4  # the two lines run parallel at the point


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
    """What became of one solution of fix_over."""
    FOUND = 0               # the point solves both equations
    NO_LINE = 1             # a line has no row in the area
    NO_SECOND_CROSSING = 2  # secondary only: the lines come no closer than 1.2 degrees away from the primary
    SINGULAR = 3            # the refinement met a singular system or left the finite numbers
    NOT_CONVERGED = 4       # the point is given, but its final residuals exceed the tolerance
    INVALID_INPUT = 5       # the grid refused: a step not positive, an area out of range, too fine to trace
    NOT_VISIBLE = 6         # the point is given, but a satellite is below the horizon there
    SAME_AS_PRIMARY = 7     # secondary only: its refinement ended on the primary; no second solution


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
    """What became of the combined fix of fix_many."""
    OK = 0
    INVALID_INPUT = 1   # no measurement, or the grid refused
    NO_CANDIDATE = 2    # no single-measurement fix gave a starting point
    SINGULAR = 3        # the measurements do not determine a position
    NOT_CONVERGED = 4   # the solve did not settle; the last position and its ellipse are given
    AMBIGUOUS = 5       # a second position fits about as well: the position given may be the wrong crossing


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
    status is OK or NOT_CONVERGED; semi_major, semi_minor (m), orientation
    (degrees clockwise from north, 0..180) and cep50 (m): the 1-sigma error
    ellipse as in FixQuality; covariance_east, covariance_north,
    covariance_east_north: m^2, the position's covariance on the local
    horizontal; cost: the sum of the squared normalised residuals;
    degrees_of_freedom: 2 * count - 2; p_value: the chance that consistent
    measurements give a cost at least this large; outliers: how many
    measurements are flagged; candidates: starting points solved from;
    iterations: of the solve kept; status: a MultiStatus; fits: one
    MeasurementFit per measurement, in input order.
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
    fits: tuple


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


class Scenario(NamedTuple):
    """One observation as a scenario file holds it (see load_scenario).

    measurements: MeasuredDifferences, None in a file meant for simulation;
    search_area: SearchArea where lines and maps are traced, and where the
    scenario's fix searches without a grid; grid: FixGrid of the fix; sigmas:
    ErrorSigmas of each measured difference (the library's convention);
    emitter: the true position, when known; id: a string or an int that
    results repeat. Absent optional parts are None ("" for description).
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
