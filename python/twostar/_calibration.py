"""Several reference emitters correct the satellites: TwoStar_CALIBRATE, and
the fixes and ellipses that take its corrections and the emitter's height
(TwoStar_FIXC, TwoStar_ERRC)."""
from __future__ import annotations

import ctypes
from typing import NamedTuple, Optional, Sequence

from . import _arguments, _native
from ._records import FixQuality, GeoPoint, MeasurementFit, QualityStatus, SatState, _Named


class CalibrationStatus(_Named):
    """Whether a Calibration can be used, and if not, why.

    OK; INVALID_INPUT: no reference, a value not finite, a sigma not positive,
    a covariance not symmetric; SINGULAR_PRIOR: a prior covariance not positive
    definite; ONE_SITE: every reference at one site and instant, which fixes
    the offsets only (usable); NOT_FINITE: the models or the solve left the
    finite numbers; NOT_CONVERGED: the corrections still moved (usable).
    """
    OK = 0
    INVALID_INPUT = 1
    SINGULAR_PRIOR = 2
    ONE_SITE = 3
    NOT_FINITE = 4
    NOT_CONVERGED = 5


class ReferenceEmitter(NamedTuple):
    """A reference at a known site: site GeoPoint; sat1, sat2 the satellites'
    a-priori SatState at its instant; seconds_from_epoch: its instant less the
    target's; dto (s), dfo (Hz) measured; f_up, f_down its carriers (Hz);
    dto_sigma (s), dfo_sigma (Hz) positive."""
    site: GeoPoint
    sat1: SatState
    sat2: SatState
    seconds_from_epoch: float
    dto: float
    dfo: float
    f_up: float
    f_down: float
    dto_sigma: float
    dfo_sigma: float


class Calibration(NamedTuple):
    """The result of calibrate().

    sat1, sat2: the corrected SatState at the epoch; correction: the 12
    corrections (sat1 x, y, z, vx, vy, vz, then sat2's; m, m/s);
    time_offset (s), frequency_offset (Hz) of the station pair; covariance:
    14 x 14 rows (the states, then both offsets); determined: per state
    component, 1 less its posterior over its prior variance;
    determined_combinations: 0..12; cost, degrees_of_freedom, p_value: the
    chi-square test of the post-fit residuals; fits: one MeasurementFit per
    reference (tdoa_residual in metres); status: a CalibrationStatus. native
    is the library's record, which the fixes below take.
    """
    sat1: SatState
    sat2: SatState
    correction: tuple
    time_offset: float
    frequency_offset: float
    covariance: tuple
    determined: tuple
    determined_combinations: int
    cost: float
    degrees_of_freedom: int
    p_value: float
    fits: tuple
    iterations: int
    status: CalibrationStatus
    native: _native.Calibration


class ConsiderQuality(NamedTuple):
    """The ellipse of consider_quality and its parts (m^2 on the local east,
    north plane): quality, a FixQuality of the whole covariance; covariance,
    noise, consider: (east, north, east-north) of the whole, the measured
    differences' share and that of the errors the calibration leaves;
    height_shift: (east, north) metres per metre of height above the assumed;
    residual_correlation: of the two residuals' errors."""
    quality: FixQuality
    covariance: tuple
    noise: tuple
    consider: tuple
    height_shift: tuple
    residual_correlation: float


def _diagonal_or_matrix(values, what: str):
    """A 6 x 6 covariance from 36 numbers, or from 6 standard deviations on the diagonal."""
    numbers = [_arguments.number(v, what) for v in values]
    if len(numbers) == 6:
        return [numbers[i] ** 2 if i == j else 0.0 for i in range(6) for j in range(6)]
    if len(numbers) != 36:
        raise TypeError("%s: 36 covariances or 6 standard deviations expected, not %d numbers" % (what, len(numbers)))
    return numbers


def _state(native: _native.SatState) -> SatState:
    return SatState(*(getattr(native, name) for name, _ in _native.SatState._fields_))


def calibrate(library, sat1, sat2, station1, station2, references: Sequence, sat1_covariance,
              sat2_covariance) -> Calibration:
    setup = _native.CalibrationSetup(
        _arguments.record(SatState, sat1, "sat1"), _arguments.record(SatState, sat2, "sat2"),
        _arguments.record(GeoPoint, station1, "station1"), _arguments.record(GeoPoint, station2, "station2"),
        (ctypes.c_double * 36)(*_diagonal_or_matrix(sat1_covariance, "sat1_covariance")),
        (ctypes.c_double * 36)(*_diagonal_or_matrix(sat2_covariance, "sat2_covariance")))
    count = len(references)
    array = (_native.ReferenceEmitter * max(count, 1))()
    for i, r in enumerate(references):
        r = ReferenceEmitter(*r)
        what = "references[%d]" % i
        array[i] = _native.ReferenceEmitter(
            _arguments.record(GeoPoint, r.site, what + ".site"), _arguments.record(SatState, r.sat1, what + ".sat1"),
            _arguments.record(SatState, r.sat2, what + ".sat2"),
            *(_arguments.number(getattr(r, name), what + "." + name) for name in ReferenceEmitter._fields[3:]))
    result = _native.Calibration()
    fits = (_native.MeasurementFit * max(count, 1))()
    library.TwoStar_CALIBRATE(ctypes.byref(setup), array, count, ctypes.byref(result), fits)
    return Calibration(
        _state(result.sat1), _state(result.sat2), tuple(result.correction), result.timeOffset,
        result.frequencyOffset, tuple(result.covariance), tuple(result.determined), result.determinedCombinations,
        result.cost, result.degreesOfFreedom, result.pValue,
        tuple(MeasurementFit(f.tdoaResidual, f.fdoaResidual, f.tdoaNormalised, f.fdoaNormalised, bool(f.outlier))
              for f in fits[:count]),
        result.iterations, CalibrationStatus(result.status), result)


def prior(calibration: Optional[Calibration], assumed_height: float, height_sigma: float) -> _native.FixPrior:
    native = None if calibration is None else ctypes.pointer(calibration.native)
    return _native.FixPrior(native, _arguments.number(assumed_height, "assumed_height"),
                            _arguments.number(height_sigma, "height_sigma"))


def consider_quality(library, record, point, fix_prior: _native.FixPrior) -> ConsiderQuality:
    at = _arguments.record(GeoPoint, point, "point")
    result = _native.ConsiderQuality()
    library.TwoStar_ERRC(ctypes.byref(record), ctypes.byref(fix_prior), ctypes.byref(at), ctypes.byref(result))
    q = result.quality
    values = [getattr(q, name) for name, _ in _native.FixQuality._fields_]
    return ConsiderQuality(FixQuality(*values[:-1], QualityStatus(values[-1])),
                           (result.covarianceEast, result.covarianceNorth, result.covarianceEastNorth),
                           (result.noiseEast, result.noiseNorth, result.noiseEastNorth),
                           (result.considerEast, result.considerNorth, result.considerEastNorth),
                           (result.heightShiftEast, result.heightShiftNorth), result.residualCorrelation)
