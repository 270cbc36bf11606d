// Two-line element sets: what the columns read as, the epoch, and which fault
// each kind of malformed line gives, named by line and field.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "orbits/tle.h"

namespace {

using namespace twostar::orbits;

// Sets from the published verification set, with their checksums.
const std::string kTeme1 = "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753";
// The mean motion (10.82419157), the revolution number (41366) and the checksum (7) run together
// without a blank, so this line can only be split by column, not at spaces.
const std::string kTeme2 = "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667";
// Has both signs in the implied-decimal fields: the second derivative -30915-6 is negative and the
// drag term 18784-3 is positive, its sign column left blank.
const std::string kSl6Line1 = "1 16925U 86065D   06151.67415771  .02550794 -30915-6  18784-3 0  4486";
const std::string kSl6Line2 = "2 16925  62.0906 295.0239 5596327 245.1593  47.9690  4.88511875148616";
// The first derivative has a minus sign directly before its decimal point, and the drag term is
// negative too.
const std::string kMolniya1 = "1 21897U 92011A   06176.02341244 -.00001273  00000-0 -13525-3 0  3044";
const std::string kMolniya2 = "2 21897  62.1749 198.0096 7421690 253.0462  20.1561  2.01269994104880";

// The line with `text` written from column `column` (counted from 1) and its
// checksum made right again, so that only the edit is at fault.
std::string edited(std::string line, int column, const std::string &text, bool restamp = true) {
    // Overwrites as many characters as `text` has, so the later columns stay where they are as
    // long as the text ends within the line.
    line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    // Without restamping, the old checksum stays and no longer fits the edit, which is what the
    // checksum cases need. The length test keeps the write to index 68 inside the string.
    if (!restamp || line.size() != 69) return line;
    int sum = 0;
    // Digits count their value, a minus sign counts 1 and everything else 0, over the first 68
    // columns. For kTeme1 the sum is 133, which gives its checksum 3.
    for (char c : line.substr(0, 68)) sum += c == '-' ? 1 : (c >= '0' && c <= '9' ? c - '0' : 0);
    line[68] = static_cast<char>('0' + sum % 10);
    return line;
}

TEST(Tle, ReadsEveryFieldFromItsColumns) {
    const TleParse p = parseTle(kTeme1, kTeme2);
    ASSERT_EQ(p.error, TleError::None) << p.message;
    EXPECT_EQ(p.line, 0);
    EXPECT_TRUE(p.message.empty());
    const TwoLineElements &e = p.elements;
    EXPECT_EQ(e.catalogNumber, 5);
    EXPECT_EQ(e.classification, 'U');
    // The designator comes back without the blanks that fill up its columns.
    EXPECT_EQ(e.designator, "58002B");
    EXPECT_EQ(e.epochYear, 2000);
    EXPECT_DOUBLE_EQ(e.epochDay, 179.78495062);
    EXPECT_DOUBLE_EQ(e.meanMotionDot, 0.00000023);
    EXPECT_DOUBLE_EQ(e.meanMotionDdot, 0.0);
    // The field reads 28098-4: a decimal point is implied before the mantissa, and the last two
    // characters are the power of ten.
    EXPECT_DOUBLE_EQ(e.bstar, 0.28098e-4);
    EXPECT_DOUBLE_EQ(e.inclinationDeg, 34.2682);
    EXPECT_DOUBLE_EQ(e.raanDeg, 348.7242);
    // The columns hold 1859667 alone; the leading "0." is implied.
    EXPECT_DOUBLE_EQ(e.eccentricity, 0.1859667);
    EXPECT_DOUBLE_EQ(e.argPerigeeDeg, 331.7664);
    EXPECT_DOUBLE_EQ(e.meanAnomalyDeg, 19.3264);
    EXPECT_DOUBLE_EQ(e.meanMotionRevPerDay, 10.82419157);
    EXPECT_EQ(e.revolutionNumber, 41366);
    // The line ends in 4753, of which the last digit is the checksum and not part of the number.
    EXPECT_EQ(e.elementSetNumber, 475);
}

// The implied-decimal fields with their signs: a negative second derivative
// and a negative drag term.
TEST(Tle, ReadsSignedImpliedDecimals) {
    const TleParse sl6 = parseTle(kSl6Line1, kSl6Line2);
    ASSERT_EQ(sl6.error, TleError::None) << sl6.message;
    EXPECT_DOUBLE_EQ(sl6.elements.meanMotionDdot, -0.30915e-6);
    EXPECT_DOUBLE_EQ(sl6.elements.bstar, 0.18784e-3);
    const TleParse molniya = parseTle(kMolniya1, kMolniya2);
    ASSERT_EQ(molniya.error, TleError::None) << molniya.message;
    EXPECT_DOUBLE_EQ(molniya.elements.meanMotionDot, -0.00001273);
    EXPECT_DOUBLE_EQ(molniya.elements.bstar, -0.13525e-3);
}

// The line endings and trailing blanks of downloaded files are not part of the set.
TEST(Tle, IgnoresLineEndingsAndTrailingBlanks) {
    // Both lines are longer than 69 characters here. Only trailing white space is forgiven: an
    // extra digit is a length fault in the malformed cases below.
    const TleParse p = parseTle(kTeme1 + "\r\n", kTeme2 + "   ");
    EXPECT_EQ(p.error, TleError::None) << p.message;
}

// Epoch years 57-99 are 19xx, 00-56 are 20xx; the Unix seconds are Python's
// datetime arithmetic on the same days.
TEST(Tle, EpochYearRuleAndUnixSeconds) {
    struct Case {
        const char *yearDigits;
        int year;
    };
    // The two years on each side of the change of century rule. Day 179 exists in each of them,
    // and the restamped checksum leaves the year as the only difference.
    for (const Case c : {Case{"57", 1957}, Case{"99", 1999}, Case{"00", 2000}, Case{"56", 2056}}) {
        const TleParse p = parseTle(edited(kTeme1, 19, c.yearDigits), kTeme2);
        ASSERT_EQ(p.error, TleError::None) << p.message;
        EXPECT_EQ(p.elements.epochYear, c.year) << c.yearDigits;
    }
    // Days count from 1, so day 1.0 is midnight at the start of 1 January. 1957 lies 4748 days
    // before 1970, and 4748 * 86400 = 410227200.
    EXPECT_DOUBLE_EQ(unixSecondsOfEpoch(1970, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(unixSecondsOfEpoch(1957, 1.0), -410227200.0);
    EXPECT_DOUBLE_EQ(unixSecondsOfEpoch(2056, 1.0), 2713910400.0);
    // 178.78495062 days after the start of 2000. The tolerance is well below the 0.000864 s that
    // one unit in the last digit of the epoch day is worth.
    EXPECT_NEAR(parseTle(kTeme1, kTeme2).elements.epochUnixSeconds, 962131819.733568, 1e-5);
}

TEST(Tle, EachMalformedSetNamesItsLineAndField) {
    struct Case {
        const char *what;
        std::string line1, line2;
        TleError error;
        int line;
        const char *field;  // the start of TleParse::field
    };
    // Edits restamp the checksum unless passed false; otherwise a checksum fault could hide the
    // one meant. Changing column 40 from 6 to 5 lowers the sum by one, so the old checksum must
    // fail. Day 367 is out of range even in 2000, a leap year of 366 days. The swapped lines and
    // the other satellite's line are intact in themselves, so only their line number or catalogue
    // number can give them away.
    const Case cases[] = {
        {"line 1 short", kTeme1.substr(0, 68), kTeme2, TleError::LineLength, 1, "line"},
        {"line 2 long", kTeme1, kTeme2 + "0", TleError::LineLength, 2, "line"},
        {"empty line 2", kTeme1, "", TleError::LineLength, 2, "line"},
        {"checksum line 1", edited(kTeme1, 69, "0", false), kTeme2, TleError::Checksum, 1, "checksum (column 69)"},
        {"checksum line 2", kTeme1, edited(kTeme2, 40, "5", false), TleError::Checksum, 2, "checksum"},
        {"letter as checksum", kTeme1, edited(kTeme2, 69, "x", false), TleError::Checksum, 2, "checksum"},
        {"drag exponent sign", edited(kTeme1, 60, "*"), kTeme2, TleError::Exponent, 1, "drag term (columns 54-61)"},
        {"drag exponent digit", edited(kTeme1, 61, "x"), kTeme2, TleError::Exponent, 1, "drag term"},
        {"second derivative exponent", edited(kTeme1, 51, " "), kTeme2, TleError::Exponent, 1,
         "second derivative of mean motion (columns 45-52)"},
        {"drag mantissa", edited(kTeme1, 55, "8 0"), kTeme2, TleError::Field, 1, "drag term"},
        {"catalogue letter", edited(kTeme1, 3, "0A005"), kTeme2, TleError::Field, 1, "catalogue number (columns 3-7)"},
        {"epoch day letter", edited(kTeme1, 25, "a"), kTeme2, TleError::Field, 1, "epoch day (columns 21-32)"},
        {"epoch day zero", edited(kTeme1, 21, "000.00000000"), kTeme2, TleError::Field, 1, "epoch day"},
        {"epoch day 367 in 2000", edited(kTeme1, 21, "367.00000000"), kTeme2, TleError::Field, 1, "epoch day"},
        {"first derivative exponent form", edited(kTeme1, 34, " 2.3e-7   "), kTeme2, TleError::Field, 1,
         "first derivative of mean motion"},
        {"classification", edited(kTeme1, 8, "X"), kTeme2, TleError::Field, 1, "classification (column 8)"},
        {"shifted field", edited(kTeme1, 33, "0"), kTeme2, TleError::Field, 1, "blank column 33"},
        {"inclination letters", kTeme1, edited(kTeme2, 9, "  3x.268"), TleError::Field, 2,
         "inclination (columns 9-16)"},
        {"eccentricity blank digit", kTeme1, edited(kTeme2, 30, " "), TleError::Field, 2,
         "eccentricity (columns 27-33)"},
        {"eccentricity sign", kTeme1, edited(kTeme2, 27, "-859667"), TleError::Field, 2, "eccentricity"},
        {"mean motion two points", kTeme1, edited(kTeme2, 53, "10.82.19157"), TleError::Field, 2, "mean motion"},
        {"mean motion infinite", kTeme1, edited(kTeme2, 53, "        inf"), TleError::Field, 2, "mean motion"},
        {"revolution letter", kTeme1, edited(kTeme2, 64, "4136x"), TleError::Field, 2, "revolution number"},
        {"line 1 numbered 2", edited(kTeme1, 1, "2"), kTeme2, TleError::LineNumber, 1, "line number"},
        {"lines swapped", kTeme2, kTeme1, TleError::LineNumber, 1, "line number"},
        {"other satellite's line 2", kTeme1, kSl6Line2, TleError::CatalogMismatch, 2, "catalogue number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TleParse p = parseTle(c.line1, c.line2);
        EXPECT_EQ(p.error, c.error) << p.message;
        EXPECT_EQ(p.line, c.line);
        // Compares only the start, so a case may leave out the column range that follows the
        // field's name.
        EXPECT_TRUE(p.field.starts_with(c.field)) << p.field;
        EXPECT_TRUE(p.message.starts_with("line " + std::to_string(c.line) + ", " + p.field)) << p.message;
    }
}

// Only the first fault is reported, line 1 before line 2.
TEST(Tle, ReportsTheFirstFault) {
    const TleParse p = parseTle(edited(kTeme1, 61, "x"), edited(kTeme2, 40, "5", false));
    EXPECT_EQ(p.error, TleError::Exponent);
    EXPECT_EQ(p.line, 1);
}

}  // namespace
