// The sentence of a finding (TwoStar_EXPLAIN), formatted from the code table.
#pragma once

#include "twostar.h"

namespace twostar {

// Writes the sentence into text as snprintf would (at most size - 1
// characters and the NUL, nothing when text is null or size < 1) and returns
// its whole length.
int explain(const CheckFinding *finding, char *text, int size);

}  // namespace twostar
