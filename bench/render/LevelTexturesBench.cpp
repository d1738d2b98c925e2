// The start-up cost of a level file's images: 500 images of the sizes levels use (a few not
// powers of two, a few fences), uploaded with their mipmaps into a software context, as the
// driver offers and on the plain OpenGL 1.1 path that resamples.
#include "platform/osmesa/OsMesaContext.h"
#include "render/LevelTextures.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int IMAGE_COUNT = 500;

std::vector<RgbaImage> levelImages() {
    const int sizes[][2] = {{64, 64}, {128, 128}, {64, 128}, {256, 128}, {32, 32}, {96, 48}};
    std::vector<RgbaImage> images;
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        const int* size = sizes[i % 6];
        RgbaImage image{size[0], size[1], {}};
        image.rgba.resize(static_cast<size_t>(size[0] * size[1]) * 4);
        for (size_t t = 0; t < image.rgba.size(); ++t) {
            image.rgba[t] = static_cast<std::uint8_t>(t * 7 + static_cast<size_t>(i));
        }
        // Every tenth image a fence with holes.
        for (size_t t = 3; i % 10 == 0 && t < image.rgba.size(); t += 4) {
            image.rgba[t] = (t / 4) % 5 == 0 ? 0 : 255;
        }
        images.push_back(std::move(image));
    }
    return images;
}

void BM_UploadLevelImages(benchmark::State& state, bool driverCapabilities) {
    OsMesaContext gl;
    if (!gl.create(64, 64)) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    GlCapabilities capabilities = queryGlCapabilities(&OsMesaContext::function);
    if (!driverCapabilities) {
        capabilities.nonPowerOfTwo = false;
    }
    const std::vector<RgbaImage> images = levelImages();
    std::vector<GlImage> uploaded(images.size());
    std::string reason;
    for (auto _ : state) {
        for (size_t i = 0; i < images.size(); ++i) {
            if (!uploadLevelImage(images[i], capabilities, uploaded[i], reason)) {
                state.SkipWithError(reason.c_str());
                return;
            }
        }
        state.PauseTiming();
        for (GlImage& image : uploaded) {
            releaseGlImage(image);
        }
        state.ResumeTiming();
    }
    state.counters["images"] = IMAGE_COUNT;
}

BENCHMARK_CAPTURE(BM_UploadLevelImages, driver, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UploadLevelImages, powers_of_two_only, false)->Unit(benchmark::kMillisecond);

} // namespace
