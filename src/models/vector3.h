// The few vector operations of the models, each with its summation order
// fixed: results are compared bit for bit.
#pragma once

#include <cmath>

#include "geodesy/geodesy.h"

namespace twostar {

inline EcefVector minus(const EcefVector &a, const EcefVector &b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline EcefVector scaled(const EcefVector &v, double factor) {
    return {v.x * factor, v.y * factor, v.z * factor};
}

// Squares summed x, y, z.
inline double lengthForward(const EcefVector &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Squares summed z, y, x.
inline double lengthBackward(const EcefVector &v) { return std::sqrt(v.z * v.z + v.y * v.y + v.x * v.x); }

inline double dot(const EcefVector &a, const EcefVector &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline EcefVector positionOf(const SatState &sat) { return {sat.x, sat.y, sat.z}; }
inline EcefVector velocityOf(const SatState &sat) { return {sat.vx, sat.vy, sat.vz}; }

// v times the reciprocal of its z-first length.
inline EcefVector unit(const EcefVector &v) { return scaled(v, 1 / lengthBackward(v)); }

// The gradient of V . u with respect to the emitter position, for u the unit
// vector from the satellite to the emitter at reciprocal distance inverseRange.
inline EcefVector closingGradient(const EcefVector &velocity, const EcefVector &u, double inverseRange) {
    return scaled(minus(velocity, scaled(u, dot(velocity, u))), inverseRange);
}

}  // namespace twostar
