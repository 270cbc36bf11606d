#include "batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <unistd.h>

namespace twostar::cli {

namespace {

constexpr int kBarWidth = 40;  // characters
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

void drawBar(std::size_t done, std::size_t total) {
    const int filled = static_cast<int>(kBarWidth * done / total);
    std::fprintf(stderr, "\r[%s%s] %zu/%zu", std::string(filled, '#').c_str(),
                 std::string(kBarWidth - filled, '.').c_str(), done, total);
    std::fflush(stderr);
}

}  // namespace

std::vector<Fix> computeFixes(const std::vector<Scenario> &scenarios) {
    std::vector<Fix> fixes(scenarios.size());
    std::atomic<std::size_t> next{0}, done{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < scenarios.size();) {
            fixes[i] = computeFix(scenarios[i]);
            done.fetch_add(1);
        }
    };
    const std::size_t threads =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(scenarios.size(), 1));
    std::vector<std::jthread> workers;
    for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work);

    const bool showBar = scenarios.size() >= kProgressBarThreshold && ::isatty(STDERR_FILENO);
    if (showBar) {
        // This thread draws the bar, so one more worker takes its share.
        workers.emplace_back(work);
        while (done.load() < scenarios.size()) {
            drawBar(done.load(), scenarios.size());
            std::this_thread::sleep_for(kRedrawInterval);
        }
        drawBar(scenarios.size(), scenarios.size());
        std::fputs("\n", stderr);
    } else {
        work();
    }
    workers.clear();  // joins
    return fixes;
}

}  // namespace twostar::cli
