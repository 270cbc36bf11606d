// Two-line element sets: the fixed-column text every catalogued satellite is
// published in, read field by field into the mean elements SGP4 starts from.
#pragma once

#include <string>
#include <string_view>

namespace twostar::orbits {

// The elements as the two lines state them, in the lines' own units.
struct TwoLineElements {
    int catalogNumber = 0;
    char classification = ' ';       // U, C, S or blank
    std::string designator;          // international designator, may be empty
    int epochYear = 0;               // four digits (57-99 -> 19xx, 00-56 -> 20xx)
    double epochDay = 0;             // day of the year with fraction, 1.0 = 1 January 0h UTC
    double epochUnixSeconds = 0;     // the epoch as seconds since 1970-01-01 0h UTC
    double meanMotionDot = 0;        // first derivative of mean motion / 2, rev/day^2
    double meanMotionDdot = 0;       // second derivative of mean motion / 6, rev/day^3
    double bstar = 0;                // drag term B*, 1/earth radii
    double inclinationDeg = 0;
    double raanDeg = 0;              // right ascension of the ascending node
    double eccentricity = 0;
    double argPerigeeDeg = 0;
    double meanAnomalyDeg = 0;
    double meanMotionRevPerDay = 0;
    int revolutionNumber = 0;        // at epoch
    int elementSetNumber = 0;
};

enum class TleError {
    None,
    LineLength,       // a line is not 69 characters (trailing blanks and CR aside)
    Checksum,         // the last column is not the sum of digits, '-' as 1, mod 10
    Field,            // a field is not a number of its form
    Exponent,         // an implied-decimal field's exponent is not a sign and a digit
    LineNumber,       // a line does not start with its number, 1 or 2
    CatalogMismatch,  // the two lines name different satellites
};

struct TleParse {
    TwoLineElements elements;  // meaningful only without an error
    TleError error = TleError::None;
    int line = 0;              // the line at fault, 1 or 2; 0 without an error
    std::string field;         // the field at fault with its columns, e.g. "eccentricity (columns 27-33)"
    std::string message;       // one sentence naming the line and the field, empty without an error
};

// Reads the two lines; the first fault found, line 1 before line 2, is the
// one reported.
TleParse parseTle(std::string_view line1, std::string_view line2);

// Seconds since 1970-01-01 0h UTC of a day of the year (1.0 = 1 January 0h).
double unixSecondsOfEpoch(int year, double dayOfYear);

}  // namespace twostar::orbits
