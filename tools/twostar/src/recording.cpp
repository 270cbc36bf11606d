/*
 * Maps the data file of a recording into memory and hands out its samples as interleaved floats,
 * and writes such recordings back. The constructor parses the metadata first, because the sample
 * type found there decides how many bytes a sample takes and how read() converts it. The mapping
 * lives as long as the Recording, and floats() lends a pointer straight into it. writeRecording
 * goes the other way, through convertBack, and hands both files to writeOutputs together.
 */
#include "recording.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <type_traits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "failures.h"
#include "output_file.h"

namespace twostar::cli {

static_assert(std::endian::native == std::endian::little, "the samples are read as little-endian in place");

namespace {

std::string readWhole(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BadInput(path + ": cannot be read (is it the .sigmf-meta of a recording?)");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

Recording::Recording(const std::string &base)
    : meta_(parseSigmfMeta(readWhole(base + std::string(kMetaExtension)), base + std::string(kMetaExtension))),
      dataPath_(base + std::string(kDataExtension)) {
    // The destructor does not run when a constructor throws, so each way out after this open
    // closes fd itself.
    const int fd = ::open(dataPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file counts as wrong input, any other refusal as a failure of the system.
        if (errno == ENOENT) throw BadInput(dataPath_ + ": the data file of " + base + ".sigmf-meta is missing");
        throw IoFailure(dataPath_ + ": cannot be opened: " + std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        // Kept before close(), which may change errno.
        const int error = errno;
        ::close(fd);
        throw IoFailure(dataPath_ + ": " + std::strerror(error));
    }
    const std::size_t bytes = static_cast<std::size_t>(status.st_size), each = sampleBytes(meta_.datatype);
    if (bytes % each != 0) {
        ::close(fd);
        throw BadInput(dataPath_ + ": truncated: " + std::to_string(bytes) + " bytes is not a whole number of " +
                       sampleTypeName(meta_.datatype) + " samples (" + std::to_string(each) + " bytes each)");
    }
    samples_ = static_cast<std::int64_t>(bytes / each);
    // mmap refuses a length of 0, so an empty recording keeps bytes_ null, which the destructor
    // checks for and floats() passes on. A mapping outlasts its descriptor, so fd can be closed at
    // the end either way.
    if (bytes > 0) {
        void *mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            throw IoFailure(dataPath_ + ": cannot be mapped: " + std::strerror(error));
        }
        ::madvise(mapped, bytes, MADV_SEQUENTIAL);
        bytes_ = static_cast<const unsigned char *>(mapped);
        mappedBytes_ = bytes;
    }
    ::close(fd);
}

Recording::~Recording() {
    if (bytes_) ::munmap(const_cast<unsigned char *>(bytes_), mappedBytes_);
}

// The mapping starts on a page boundary, so the pointer is aligned for float. It must not be used
// after the Recording is gone.
const float *Recording::floats() const {
    return meta_.datatype == SampleType::cf32_le ? reinterpret_cast<const float *>(bytes_) : nullptr;
}

namespace {

template <typename Component>
void convert(const unsigned char *from, std::int64_t count, float *out) {
    // Two components for each sample. Integers keep their size and are not brought to -1..1: 16384
    // in a ci16_le file becomes 16384.0f.
    for (std::int64_t i = 0; i < 2 * count; ++i) {
        Component c;
        std::memcpy(&c, from + i * sizeof(Component), sizeof(Component));
        out[i] = static_cast<float>(c);
    }
}

template <typename Component>
void convertBack(const std::vector<float> &samples, double scale, std::string &out) {
    out.resize(samples.size() * sizeof(Component));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double v = samples[i] * scale;
        // Clamped before the cast, because casting a double outside the integer's range is
        // undefined. For ci8 with scale 127, a sample of 1.2 gives 152.4, rounds to 152 and clips
        // to 127.
        if constexpr (std::is_integral_v<Component>)
            v = std::clamp(std::nearbyint(v), double(std::numeric_limits<Component>::min()),
                           double(std::numeric_limits<Component>::max()));
        const Component c = static_cast<Component>(v);
        std::memcpy(out.data() + i * sizeof(Component), &c, sizeof(Component));
    }
}

}  // namespace

void Recording::load(std::int64_t first, std::int64_t count) const {
    const std::size_t each = sampleBytes(meta_.datatype), page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t begin = static_cast<std::size_t>(first) * each, end = begin + static_cast<std::size_t>(count) * each;
    // One byte of every page: the fault reads it from disk into the page cache.
    volatile unsigned char sink = 0;
    // The values are not used; the volatile sink keeps the compiler from dropping the reads.
    for (std::size_t at = begin; at < end; at += page) sink = sink + bytes_[at];
}

// Counts are of complex samples: the caller keeps first + count within samples() and gives out
// room for 2 * count floats.
void Recording::read(std::int64_t first, std::int64_t count, float *out) const {
    const unsigned char *from = bytes_ + first * static_cast<std::int64_t>(sampleBytes(meta_.datatype));
    switch (meta_.datatype) {
        case SampleType::cf32_le: std::memcpy(out, from, count * 8); break;
        case SampleType::cf64_le: convert<double>(from, count, out); break;
        case SampleType::ci16_le: convert<std::int16_t>(from, count, out); break;
        case SampleType::ci8: convert<std::int8_t>(from, count, out); break;
    }
}

void writeRecording(const std::string &base, const SigmfMeta &meta, const std::vector<float> &samples, double scale) {
    std::string data;
    switch (meta.datatype) {
        case SampleType::cf32_le: convertBack<float>(samples, scale, data); break;
        case SampleType::cf64_le: convertBack<double>(samples, scale, data); break;
        case SampleType::ci16_le: convertBack<std::int16_t>(samples, scale, data); break;
        case SampleType::ci8: convertBack<std::int8_t>(samples, scale, data); break;
    }
    const std::string metaText = sigmfMetaText(meta);
    // The entries only view metaText and data, so both strings must live until writeOutputs
    // returns.
    const OutputFile files[] = {{base + std::string(kMetaExtension), metaText}, {base + std::string(kDataExtension), data}};
    writeOutputs(files);
}

}  // namespace twostar::cli
