#include "coastlines.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <shapefil.h>

namespace twostar::cli {

namespace {

// Finest first, leaving out the full and high resolutions, which take long to
// read and draw and add nothing visible at the scale of a quick-look map.
constexpr const char *kResolutions[] = {"i", "l", "c"};

constexpr double kTurn = 360;  // degrees

// Whether the shape, moved east by shift degrees, reaches into the box.
bool overlaps(const SHPObject &shape, double shift, const LonLatBox &box) {
    return shape.dfXMin + shift <= box.lonMax && shape.dfXMax + shift >= box.lonMin && shape.dfYMin <= box.latMax &&
           shape.dfYMax >= box.latMin;
}

// shapelib writes its complaints to standard error; the caller reports instead.
void ignoreMessage(const char *) {}

std::optional<std::vector<Ring>> readRings(const std::filesystem::path &file, const LonLatBox &box) {
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = ignoreMessage;
    SHPHandle handle = SHPOpenLL(file.c_str(), "rb", &hooks);
    if (!handle) return std::nullopt;
    int count = 0, type = 0;
    SHPGetInfo(handle, &count, &type, nullptr, nullptr);
    std::vector<Ring> rings;
    for (int i = 0; i < count; ++i) {
        SHPObject *shape = SHPReadObject(handle, i);
        if (!shape) continue;
        for (double shift : shiftsInto(box)) {
            if (!overlaps(*shape, shift, box)) continue;
            for (int part = 0; part < shape->nParts; ++part) {
                const int begin = shape->panPartStart[part];
                const int end = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
                Ring ring;
                for (int v = begin; v < end; ++v) ring.push_back({shape->padfX[v] + shift, shape->padfY[v]});
                rings.push_back(std::move(ring));
            }
        }
        SHPDestroyObject(shape);
    }
    SHPClose(handle);
    return rings;
}

// The finest level-n file of a GSHHS folder.
std::optional<std::vector<Ring>> readLevel(const std::filesystem::path &folder, int level, const LonLatBox &box) {
    for (const char *resolution : kResolutions) {
        const auto file = folder / resolution /
                          ("GSHHS_" + std::string(resolution) + "_L" + std::to_string(level) + ".shp");
        if (!std::filesystem::exists(file)) continue;
        if (auto rings = readRings(file, box)) return rings;
    }
    return std::nullopt;
}

}  // namespace

std::vector<double> shiftsInto(const LonLatBox &box) {
    std::vector<double> shifts;
    for (double k = std::ceil((box.lonMin - kTurn / 2) / kTurn); k <= std::floor((box.lonMax + kTurn / 2) / kTurn); ++k)
        shifts.push_back(k * kTurn);
    return shifts;
}

std::string coastlinePath(const std::string &option) {
    if (!option.empty()) return option;
    const char *variable = std::getenv(kCoastlineVariable);
    return variable && *variable ? variable : kDefaultCoastlinePath;
}

std::optional<Coastlines> loadCoastlines(const std::string &path, const LonLatBox &box) {
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        auto land = readRings(path, box);
        if (!land) return std::nullopt;
        return Coastlines{std::move(*land), {}};
    }
    auto land = readLevel(path, 1, box);
    if (!land) return std::nullopt;
    return Coastlines{std::move(*land), readLevel(path, 2, box).value_or(std::vector<Ring>{})};
}

}  // namespace twostar::cli
