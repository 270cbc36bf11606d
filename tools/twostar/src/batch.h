// JSON Lines through twostar fix: read a chunk of lines at a time, checked
// on worker threads, fixed by the library's batch export, written in input order.
#pragma once

#include <cstddef>
#include <optional>

#include "fix_output.h"
#include "input.h"
#include "output_file.h"

namespace twostar::cli {

struct BatchSummary {
    std::size_t records = 0, fixed = 0, withoutPrimary = 0, errors = 0;
};

// Fixes every record of the input begun by start and continued by reader,
// on `threads` threads, writing to out: a result for each record with a
// fix, an error record for each without. Errors and warnings go to standard
// error as they come (the first few of them), with a progress display when
// that is a terminal (total: the number of records, when known).
BatchSummary fixBatch(InputStart start, LineReader &reader, OutputStream &out, const FixCommandSettings &settings,
                      unsigned threads, std::optional<std::size_t> total);

// "batch.jsonl: 8 records: 6 fixed, 1 without a primary solution, 1 with errors"
std::string summaryText(const std::string &name, const BatchSummary &summary);

}  // namespace twostar::cli
