/*
 * Keeps one line of progress on standard error and rewrites it in place. update() may be called
 * for each record: it draws through progressText only once the last drawing is old enough, while
 * finish() draws in any case and ends the line. Where standard error is no terminal, both do
 * nothing and print() still writes its message.
 */
#include "progress.h"

#include <cmath>
#include <cstdio>

#include <unistd.h>

namespace twostar::cli {

namespace {

constexpr int kBarWidth = 40;  // characters
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// "0:22", "1:02:05"
std::string durationText(double seconds) {
    // Rounded before it is split, so 59.7 seconds gives "1:00" and not "0:60".
    const long whole = std::lround(seconds);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

std::string progressText(std::size_t done, std::optional<std::size_t> total, double seconds, const char *unit) {
    const double rate = seconds > 0 ? done / seconds : 0;
    char text[160];
    if (!total) {
        std::snprintf(text, sizeof text, "%zu %s, %.0f/s", done, unit, rate);
        return text;
    }
    // A total of 0 counts as full, which avoids dividing by it, and done is capped at the total so
    // that the bar never outgrows its width: 2000 of 8000 fills 40 * 2000 / 8000 = 10 characters.
    const std::size_t filled = *total ? kBarWidth * std::min(done, *total) / *total : kBarWidth;
    const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
    std::snprintf(text, sizeof text, "[%s] %zu/%zu %s, %.0f/s", bar.c_str(), done, *total, unit, rate);
    std::string line = text;
    // Past the total the unsigned difference would wrap, so no time left is given.
    if (rate > 0 && done <= *total) line += ", " + durationText((*total - done) / rate) + " left";
    return line;
}

bool progressShown() { return ::isatty(STDERR_FILENO) == 1; }

Progress::Progress(std::optional<std::size_t> total, const char *unit)
    : total_(total), unit_(unit), shown_(progressShown()), start_(Clock::now()), lastDrawn_(start_) {}

void Progress::draw(std::size_t done, Clock::time_point now) {
    lastDrawn_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // Clears what a longer line before left.
    std::fprintf(stderr, "\r%s\033[K", progressText(done, total_, seconds, unit_).c_str());
    std::fflush(stderr);
}

void Progress::update(std::size_t done) {
    if (!shown_) return;
    const Clock::time_point now = Clock::now();
    if (now - lastDrawn_ >= kRedrawInterval) draw(done, now);
}

void Progress::print(const std::string &message) {
    // The bar is wiped here and comes back below the message with the next draw.
    std::fprintf(stderr, "%s%s\n", shown_ ? "\r\033[K" : "", message.c_str());
}

void Progress::finish(std::size_t done) {
    if (!shown_) return;
    draw(done, Clock::now());
    std::fputs("\n", stderr);
}

}  // namespace twostar::cli
