// The progress of a batch on standard error, drawn only when that is a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace twostar::cli {

// Whether progress is shown at all: standard error is a terminal.
bool progressShown();

class Progress {
public:
    // total: the number of records, when known (not for standard input);
    // unit: what is counted.
    explicit Progress(std::optional<std::size_t> total, const char *unit = "records");
    // Redraws now and then.
    void update(std::size_t done);
    // The last line, with its end.
    void finish(std::size_t done);
    // A message line on standard error, clear of the progress line.
    void print(const std::string &message);

private:
    using Clock = std::chrono::steady_clock;
    void draw(std::size_t done, Clock::time_point now);

    std::optional<std::size_t> total_;
    const char *unit_;
    bool shown_;
    Clock::time_point start_, lastDrawn_;
};

// "[##########..............................] 1200/8000 records, 310/s, 0:22 left",
// or without a total "1200 records, 310/s".
std::string progressText(std::size_t done, std::optional<std::size_t> total, double seconds,
                         const char *unit = "records");

}  // namespace twostar::cli
