#include "measure/fft.h"

#include <fftw3.h>

#include <map>
#include <mutex>
#include <new>

namespace twostar::measure {

Buffer::Buffer(std::size_t size) : size_(size) {
    if (size == 0) return;
    void *raw = fftwf_malloc(size * sizeof(Complex));
    if (!raw) throw std::bad_alloc();
    data_.reset(static_cast<Complex *>(raw));
    std::fill_n(data_.get(), size, Complex{});
}

void Buffer::Release::operator()(Complex *p) const { fftwf_free(p); }

namespace {

// Ordered by hand: std::tuple's comparison instantiates a unique global
// object that the shared library would export.
struct PlanKey {
    int length, count;
    Direction direction;
    bool operator<(const PlanKey &o) const {
        if (length != o.length) return length < o.length;
        if (count != o.count) return count < o.count;
        return direction < o.direction;
    }
};
constexpr unsigned kPlanning = FFTW_ESTIMATE;

fftwf_plan makePlan(const FftShape &shape) {
    // Planned by FFTW's estimate, not by timing candidates (FFTW_MEASURE):
    // that takes seconds per new length, more than a measurement, and a host
    // meets new lengths with every new window. A scratch array of the same
    // alignment as every Buffer, should a flag ever write to it.
    Buffer scratch(static_cast<std::size_t>(shape.length) * static_cast<std::size_t>(shape.count));
    auto *data = reinterpret_cast<fftwf_complex *>(scratch.data());
    const int sign = shape.direction == Direction::forward ? FFTW_FORWARD : FFTW_BACKWARD;
    fftwf_plan plan = fftwf_plan_many_dft(1, &shape.length, shape.count, data, nullptr, 1, shape.length, data,
                                          nullptr, 1, shape.length, sign, kPlanning);
    if (!plan) throw std::bad_alloc();
    return plan;
}

// Plans live as long as the process, since a host measures the same sizes
// again; they are released at its exit.
class PlanCache {
public:
    ~PlanCache() {
        for (auto &entry : plans_) fftwf_destroy_plan(entry.second);
    }
    fftwf_plan planFor(const FftShape &shape) {
        const PlanKey key{shape.length, shape.count, shape.direction};
        std::lock_guard<std::mutex> guard(lock_);
        auto found = plans_.find(key);
        if (found != plans_.end()) return found->second;
        return plans_.emplace(key, makePlan(shape)).first->second;
    }

private:
    std::mutex lock_;
    std::map<PlanKey, fftwf_plan> plans_;
};

fftwf_plan planFor(const FftShape &shape) {
    static PlanCache cache;
    return cache.planFor(shape);
}

bool hasOnlySmallFactors(long long n) {
    for (long long p : {2, 3, 5})
        while (n % p == 0) n /= p;
    return n == 1;
}

}  // namespace

void transform(const FftShape &shape, Complex *data) {
    auto *d = reinterpret_cast<fftwf_complex *>(data);
    fftwf_execute_dft(planFor(shape), d, d);
}

long long fastLength(long long minimum) {
    long long n = minimum < 1 ? 1 : minimum;
    while (!hasOnlySmallFactors(n)) ++n;
    return n;
}

}  // namespace twostar::measure
