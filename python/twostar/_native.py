"""Finding libtwostar and declaring its exported functions for ctypes.

The records mirror include/twostar.h field by field; every function gets its
exact argument and result types, so ctypes converts and checks each call.
"""
from __future__ import annotations

import ctypes
import os
import sys

try:
    from ._config import LIBRARY_DIR
except ImportError as error:  # the sources themselves
    raise ImportError("twostar: _config.py is missing; use the package the build stages (build/<preset>/python) "
                      "or that cmake --install or pip install ./python installs") from error

SOVERSION = 1  # the ABI these declarations describe
LIBRARY_ENV = "TWOSTAR_LIBRARY"  # a path that overrides the search

NO_SOLUTION = 999.0  # all three fields of a fix solution that does not exist
CHECK_MAX_FINDINGS = 42  # TWOSTAR_CHECK_MAX_FINDINGS: every code once
STATUS_QUALITY, STATUS_FIX, STATUS_MULTI, STATUS_CHECK = 0, 1, 2, 3  # TWOSTAR_STATUS_*, the families of TwoStar_NAME
STATUS_ORBIT = 5
STATUS_CALIBRATION = 6
STATE_COUNT, PARAMETER_COUNT = 12, 14  # TWOSTAR_STATE_COUNT, TWOSTAR_PARAMETER_COUNT

_double = ctypes.c_double


class GeoPoint(ctypes.Structure):
    _fields_ = [("lon", _double), ("lat", _double), ("height", _double)]


class SatState(ctypes.Structure):
    _fields_ = [(name, _double) for name in ("x", "y", "z", "vx", "vy", "vz")]


class SearchArea(ctypes.Structure):
    _fields_ = [(name, _double) for name in ("latMin", "latMax", "lonMin", "lonMax")]


class CountedRow(ctypes.Structure):
    _fields_ = [(name, _double) for name in ("lat", "lonA", "lonB", "crossings")]


class FixResult(ctypes.Structure):
    _fields_ = [("primary", GeoPoint), ("secondary", GeoPoint)]


class ErrorSigmas(ctypes.Structure):
    _fields_ = [(name, _double) for name in ("timeDifference", "frequencyDifference", "satPosition", "satVelocity")]


class FixQuality(ctypes.Structure):
    _fields_ = [(name, _double) for name in ("tdoaResidual", "fdoaResidual", "height", "crossingAngle",
                                             "semiMajor", "semiMinor", "orientation", "cep50")] + \
               [("status", ctypes.c_int)]


class Measurement(ctypes.Structure):
    _fields_ = [("sat1", SatState), ("sat2", SatState), ("station1", GeoPoint), ("station2", GeoPoint),
                ("refSite", GeoPoint)] + \
               [(name, _double) for name in ("dtoTarget", "dfoTarget", "dtoRef", "dfoRef",
                                             "fUpTarget", "fDownTarget", "fUpRef", "fDownRef")] + \
               [("sigmas", ErrorSigmas)]


class FixGrid(ctypes.Structure):
    _fields_ = [("area", SearchArea), ("tdoaStep", _double), ("fdoaStep", _double)]


class FixSettings(ctypes.Structure):
    _fields_ = [("grid", FixGrid), ("elevationMask", _double)]


class FixSolution(ctypes.Structure):
    _fields_ = [("point", GeoPoint), ("tdoaResidual", _double), ("fdoaResidual", _double),
                ("passes", ctypes.c_int), ("status", ctypes.c_int)]


class FixReport(ctypes.Structure):
    _fields_ = [("primary", FixSolution), ("secondary", FixSolution)]


class MeasurementFit(ctypes.Structure):
    _fields_ = [(name, _double) for name in ("tdoaResidual", "fdoaResidual", "tdoaNormalised", "fdoaNormalised")] + \
               [("outlier", ctypes.c_int)]


class MultiFix(ctypes.Structure):
    _fields_ = [("position", GeoPoint)] + \
               [(name, _double) for name in ("semiMajor", "semiMinor", "orientation", "cep50", "covarianceEast",
                                             "covarianceNorth", "covarianceEastNorth", "cost")] + \
               [("degreesOfFreedom", ctypes.c_int), ("pValue", _double)] + \
               [(name, ctypes.c_int) for name in ("outliers", "candidates", "iterations", "status")]


class CheckFinding(ctypes.Structure):
    _fields_ = [("code", ctypes.c_int), ("severity", ctypes.c_int), ("value", _double), ("limit", _double),
                ("fitsAs", ctypes.c_int)]


class EarthOrientation(ctypes.Structure):
    _fields_ = [(name, _double) for name in ("dut1", "xp", "yp")]


class OrbitState(ctypes.Structure):
    _fields_ = [("state", SatState), ("status", ctypes.c_int), ("line", ctypes.c_int)]


class ReferenceEmitter(ctypes.Structure):
    _fields_ = [("site", GeoPoint), ("sat1", SatState), ("sat2", SatState)] + \
               [(name, _double) for name in ("secondsFromEpoch", "dto", "dfo", "fUp", "fDown", "dtoSigma",
                                             "dfoSigma")]


class CalibrationSetup(ctypes.Structure):
    _fields_ = [("sat1", SatState), ("sat2", SatState), ("station1", GeoPoint), ("station2", GeoPoint),
                ("sat1Covariance", _double * 36), ("sat2Covariance", _double * 36)]


class Calibration(ctypes.Structure):
    _fields_ = [("sat1", SatState), ("sat2", SatState), ("station1", GeoPoint), ("station2", GeoPoint),
                ("correction", _double * STATE_COUNT), ("timeOffset", _double), ("frequencyOffset", _double),
                ("covariance", _double * (PARAMETER_COUNT * PARAMETER_COUNT)),
                ("determined", _double * STATE_COUNT), ("determinedCombinations", ctypes.c_int),
                ("cost", _double), ("degreesOfFreedom", ctypes.c_int), ("pValue", _double),
                ("anchor", ReferenceEmitter), ("anchorTdoaResidual", _double), ("anchorFdoaResidual", _double)] + \
               [(name, ctypes.c_int) for name in ("references", "iterations", "status")]


class FixPrior(ctypes.Structure):
    _fields_ = [("calibration", ctypes.POINTER(Calibration)), ("assumedHeight", _double), ("heightSigma", _double)]


class ConsiderQuality(ctypes.Structure):
    _fields_ = [("quality", FixQuality)] + \
               [(name, _double) for name in ("covarianceEast", "covarianceNorth", "covarianceEastNorth",
                                             "noiseEast", "noiseNorth", "noiseEastNorth", "considerEast",
                                             "considerNorth", "considerEastNorth", "heightShiftEast",
                                             "heightShiftNorth", "residualCorrelation")]


RowArray = ctypes.POINTER(_double)

_SAT = ctypes.POINTER(SatState)
_POINT = ctypes.POINTER(GeoPoint)
_AREA = ctypes.POINTER(SearchArea)
_ROWS_OUT = [ctypes.POINTER(RowArray), ctypes.POINTER(ctypes.c_int)]
_SITES = [_SAT, _SAT, _POINT, _POINT, _POINT]
_GEOMETRY = _SITES + [_AREA]

_MEASUREMENT = ctypes.POINTER(Measurement)
_SETTINGS = ctypes.POINTER(FixSettings)
_MULTI_FIX = ctypes.POINTER(MultiFix)
_FINDING = ctypes.POINTER(CheckFinding)

# name: (argument types, result type)
_SIGNATURES = {
    "TwoStar_SCXN": (_GEOMETRY + [_double] * 2 + _ROWS_OUT, None),
    "TwoStar_PCXN": (_GEOMETRY + [_double] * 6 + _ROWS_OUT, None),
    "freeBuff": ([RowArray], None),
    "TwoStar_DTFO_DW": (_GEOMETRY + [_double] * 8 + [ctypes.POINTER(FixResult)], None),
    "TwoStar_ERR": (_SITES + [_double] * 8 + [_POINT, ctypes.POINTER(ErrorSigmas), ctypes.POINTER(FixQuality)],
                    None),
    "TwoStar_FIXS": ([_MEASUREMENT, _SETTINGS, ctypes.POINTER(FixReport)], None),
    "TwoStar_FIXB": ([_MEASUREMENT, ctypes.c_int, _SETTINGS, ctypes.c_int, ctypes.POINTER(FixReport)], None),
    "TwoStar_MULTIS": ([_MEASUREMENT, ctypes.c_int, _SETTINGS, _MULTI_FIX, _MULTI_FIX,
                        ctypes.POINTER(MeasurementFit)], None),
    "TwoStar_CHECK": ([_MEASUREMENT, _POINT, _FINDING, ctypes.c_int, ctypes.POINTER(ctypes.c_int)], None),
    "TwoStar_EXPLAIN": ([_FINDING, ctypes.c_char_p, ctypes.c_int], ctypes.c_int),
    "TwoStar_NAME": ([ctypes.c_int, ctypes.c_int], ctypes.c_char_p),
    "TwoStar_TLE": ([ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(_double), ctypes.c_int,
                     ctypes.POINTER(EarthOrientation), ctypes.POINTER(OrbitState)], None),
    "TwoStar_OEM": ([ctypes.c_char_p, ctypes.POINTER(_double), ctypes.c_int, ctypes.POINTER(EarthOrientation),
                     ctypes.POINTER(OrbitState)], None),
    "TwoStar_CALIBRATE": ([ctypes.POINTER(CalibrationSetup), ctypes.POINTER(ReferenceEmitter), ctypes.c_int,
                           ctypes.POINTER(Calibration), ctypes.POINTER(MeasurementFit)], None),
    "TwoStar_FIXC": ([_MEASUREMENT, ctypes.POINTER(FixPrior), _SETTINGS, ctypes.POINTER(FixReport)], None),
    "TwoStar_MULTIC": ([_MEASUREMENT, ctypes.c_int, ctypes.POINTER(FixPrior), _SETTINGS, _MULTI_FIX, _MULTI_FIX,
                        ctypes.POINTER(MeasurementFit)], None),
    "TwoStar_ERRC": ([_MEASUREMENT, ctypes.POINTER(FixPrior), _POINT, ctypes.POINTER(ConsiderQuality)], None),
}


def file_names() -> list[str]:
    """The library's file names on this platform, the versioned one first."""
    if sys.platform == "win32":
        return ["twostar.dll"]
    if sys.platform == "darwin":
        return [f"libtwostar.{SOVERSION}.dylib", "libtwostar.dylib"]
    return [f"libtwostar.so.{SOVERSION}", "libtwostar.so"]


def candidates() -> list[str]:
    """Where the library is looked for, in order.

    An explicit TWOSTAR_LIBRARY is the only candidate: a wrong setting should
    fail loudly rather than quietly load another copy. Otherwise a library
    next to this package (the build tree stages one there), then one in the
    directory its installation recorded, then the names the system's loader
    resolves.
    """
    explicit = os.environ.get(LIBRARY_ENV)
    if explicit:
        return [explicit]
    # Not resolved: the recorded directory is relative to where the package was installed.
    here = os.path.dirname(os.path.abspath(__file__))
    directories = [here] + ([os.path.join(here, LIBRARY_DIR)] if LIBRARY_DIR is not None else [])
    found = [os.path.normpath(os.path.join(directory, name))
             for directory in directories for name in file_names()]
    return [path for path in found if os.path.exists(path)] + file_names()


def _declare(library: ctypes.CDLL) -> ctypes.CDLL:
    for name, (argtypes, restype) in _SIGNATURES.items():
        function = getattr(library, name)
        function.argtypes = argtypes
        function.restype = restype
    return library


def open_library(path: str | None = None) -> tuple[ctypes.CDLL, str]:
    """Loads the library from path, or from the first candidate that loads."""
    tried = []
    for candidate in [path] if path else candidates():
        try:
            return _declare(ctypes.CDLL(candidate)), candidate
        except OSError as error:
            tried.append(f"  {candidate}: {error}")
    raise OSError(
        "libtwostar could not be loaded; set %s to its path. Tried:\n%s" % (LIBRARY_ENV, "\n".join(tried))
    )
