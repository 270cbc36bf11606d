/*
 * Turns a finding into its sentence by filling the fields of the code's template from the table in
 * codes.cpp. explain picks the entry, appendSentence walks the template, and appendField writes
 * each field. Every piece goes through one Sentence, which cuts the text to the caller's buffer
 * yet counts the full length.
 */
#include "check/explain.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "check/codes.h"

namespace twostar {

namespace {

// Appends what fits of each piece, always NUL-terminated, and counts the
// length of the whole.
class Sentence {
  public:
    Sentence(char *text, int size) : text_(size > 0 ? text : nullptr), room_(text_ ? size - 1 : 0) {
        if (text_) text_[0] = '\0';
    }
    void append(std::string_view piece) {
        // The test against room_ keeps the unsigned subtraction from wrapping once the text is
        // full. With size 10, room_ is 9: pieces of 6 and 8 characters write 6 and 3, while
        // length_ reaches 14.
        const std::size_t kept = length_ < room_ ? std::min(piece.size(), room_ - length_) : 0;
        if (kept > 0) {
            std::memcpy(text_ + length_, piece.data(), kept);
            text_[length_ + kept] = '\0';
        }
        length_ += piece.size();
    }
    int length() const { return static_cast<int>(length_); }

  private:
    // Declared before room_, which is initialised from it; members are initialised in this order.
    char *text_;
    std::size_t room_;
    std::size_t length_ = 0;
};

// Five significant digits, the exponent written short: 4.2164e7, 6.5e-6.
void appendNumber(Sentence &s, double x) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.5g", x);
    const std::string_view all = digits;
    const std::size_t e = all.find('e');
    if (e == std::string_view::npos) return s.append(all);
    s.append(all.substr(0, e + 1));
    std::string_view exponent = all.substr(e + 1);
    // printf writes the exponent with a sign and at least two digits, as in 4.2164e+07. The minus
    // is kept and the plus dropped.
    if (exponent.front() == '-') s.append("-");
    exponent.remove_prefix(1);
    // Strips leading zeros but leaves at least one digit: "07" becomes "7", "10" stays.
    exponent.remove_prefix(std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    s.append(exponent);
}

struct UnitWords {
    const char *symbol;  // after the number
    const char *plural;  // after a prefix, as in "kilometres"; nullptr where none is used
};

UnitWords wordsOf(Unit unit) {
    switch (unit) {
        case Unit::Metres: return {" m", "metres"};
        case Unit::Seconds: return {" s", "seconds"};
        case Unit::Hertz: return {" Hz", "hertz"};
        case Unit::MetresPerSecond: return {" m/s", "metres per second"};
        case Unit::Degrees: return {" degrees", nullptr};
        case Unit::Count: break;
    }
    return {"", nullptr};
}

// A power without a prefix here, 0 among them, makes appendFit write nothing. A new power tried by
// a check needs its case.
const char *prefixOf(int power) {
    switch (power) {
        case -9: return "nano";
        case -6: return "micro";
        case -3: return "milli";
        case 3: return "kilo";
        case 6: return "mega";
        case 9: return "giga";
        default: return nullptr;
    }
}

void appendQuantity(Sentence &s, double x, Unit unit) {
    appendNumber(s, x);
    s.append(wordsOf(unit).symbol);
}

// "; as kilometres (4.2164e7 m) it fits", or nothing.
void appendFit(Sentence &s, const CheckFinding &f, Unit unit) {
    const char *prefix = prefixOf(f.fitsAs), *plural = wordsOf(unit).plural;
    if (!prefix || !plural) return;
    s.append("; as ");
    s.append(prefix);
    s.append(plural);
    s.append(" (");
    // A value of 250 seconds with fitsAs -6 gives "; as microseconds (0.00025 s) it fits".
    appendQuantity(s, f.value * powerOfTen(f.fitsAs), unit);
    s.append(") it fits");
}

void appendField(Sentence &s, std::string_view field, const CheckFinding &f, const CodeEntry &entry) {
    if (field == "subject") return s.append(entry.subject);
    if (field == "value") return appendQuantity(s, f.value, entry.unit);
    if (field == "limit") return appendQuantity(s, f.limit, entry.unit);
    if (field == "fit") return appendFit(s, f, entry.unit);
    // {below|above}: the word for a value below the limit, or the other.
    const std::size_t bar = field.find('|');
    // Equal numbers take the second word. A name without a bar, such as a misspelt field, is
    // written out as it stands.
    s.append(f.value < f.limit ? field.substr(0, bar) : field.substr(bar + 1));
}

void appendSentence(Sentence &s, const CheckFinding &f, const CodeEntry &entry) {
    std::string_view rest = entry.sentence;
    for (std::size_t open = rest.find('{'); open != std::string_view::npos; open = rest.find('{')) {
        // Each opening brace in the table needs its closing one: without it, rest would not
        // advance and the loop would not end.
        const std::size_t close = rest.find('}', open);
        s.append(rest.substr(0, open));
        appendField(s, rest.substr(open + 1, close - open - 1), f, entry);
        rest.remove_prefix(close + 1);
    }
    s.append(rest);
}

}  // namespace

int explain(const CheckFinding *finding, char *text, int size) {
    Sentence s(text, size);
    if (!finding) {
        s.append("No finding to explain: the finding pointer is null.");
        return s.length();
    }
    const CodeEntry *entry = entryOf(finding->code);
    if (!entry) {
        char code[64];
        std::snprintf(code, sizeof code, "Unknown finding code %d: no TWOSTAR_CHECK_* code has it.", finding->code);
        s.append(code);
        return s.length();
    }
    appendSentence(s, *finding, *entry);
    return s.length();
}

}  // namespace twostar
