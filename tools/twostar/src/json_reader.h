// Strict reading of JSON text. The JSON library keeps the last of a key given
// twice and stops at a number beyond a double with a message of its own; here
// both are errors that name the field and its line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_fields.h"

namespace twostar::cli {

struct JsonProblem {
    int line;             // in the input, 1-based
    std::string message;  // "field \"sat1.positionMeters[0]\" is 1e400, beyond the range of numbers"
};

struct ParsedJson {
    std::optional<Json> value;  // nothing where the text stopped being JSON
    std::vector<JsonProblem> problems;
    bool syntaxError = false;  // the text is not JSON at all (rather than JSON with a bad key or number)
};

// text is one JSON value whose first line is line firstLine of its input.
ParsedJson parseJson(std::string_view text, int firstLine);

}  // namespace twostar::cli
