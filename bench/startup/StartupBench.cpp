// startup_bench: startUp as a whole on the headless backend (with the assets present), and the
// stages that make it up, each on fresh state so that every iteration does the start-up's work:
//
//   Tree          buildLevel, the copy for the BSP root, buildBsp and registerNodes
//   Portals       buildPortals, distributePortals and finishPortals on a fresh tree
//   BakeInMemory  every leaf's lightmaps computed, into a folder that does not exist, so that no
//                 file is written (each costs one refused open)
//   WriteFiles    the baked images written as TGA files
//   ReadFiles     the files read back and decoded
//   Upload        the decoded images made into mipmapped textures
//   BuildLightmaps, LoadLightmaps   the two start-up calls as they are (bake + write, read +
//   upload) Textures, Font, Sound, Splines  the other loads of startUp
#include "BenchProgram.h"
#include "lighting/Lightmap.h"
#include "lighting/TgaWriter.h"
#include "platform/headless/PrintingMessageBoxes.h"
#include "render/Font.h"
#include "render/Texture.h"
#include "render/Tga.h"
#include "sound/Sound.h"
#include "splines/SplineFile.h"
#include "world/Level.h"
#include "world/Portal.h"
#include "world/World.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window and its context in a scratch directory with the assets; startUp not run.
BenchProgram& unstarted() {
    static BenchProgram bench(640, 480);
    return bench;
}

// The level's polygons, a fresh tree over a copy of them, and optionally its portals: the
// world's build in two stages.
struct FreshWorld : World {
    Vertex vertices[LEVEL_VERTEX_COUNT];
    Polygon polygons[LEVEL_POLYGON_COUNT];

    void buildTree() {
        const unsigned int textureNames[LEVEL_TEXTURE_COUNT] = {};
        buildLevel(polygons, textureNames, vertices);
        computeSceneBox(*this, polygons, LEVEL_POLYGON_COUNT);
        root->polygons.assign(polygons, polygons + LEVEL_POLYGON_COUNT);
        buildBsp(*this);
        registerNodes(*this);
    }
    void buildPortalSet() {
        buildPortals(*this);
        distributePortals(*this);
        finishPortals(*this);
    }
};

// The built tree's leaves with the lightmap each polygon gets.
struct LeafPolygons {
    std::vector<const Polygon*> polygons;
};

LeafPolygons leafPolygons(const FreshWorld& world) {
    LeafPolygons leaves;
    for (int id = 1; id <= world.tree.leafCount; ++id) {
        const BspNode* leaf = findLeafNode(world.tree, id);
        for (int i = 0; i < leaf->polygonCount(); ++i) {
            leaves.polygons.push_back(&leaf->polygons[i]);
        }
    }
    return leaves;
}

constexpr int LIGHTMAP_BYTES = LIGHTMAP_SIZE * LIGHTMAP_SIZE * 4;

// Every leaf polygon's lightmap image, baked once: what the file stages write and read.
struct BakedImages {
    std::vector<Lightmap> lightmaps;
    std::vector<std::vector<std::uint8_t>> images;
    std::vector<std::string> fileNames;
};

const BakedImages& bakedImages() {
    static const BakedImages baked = [] {
        BakedImages result;
        FreshWorld world;
        world.buildTree();
        world.buildPortalSet();
        StaticLight lights[STATIC_LIGHT_COUNT];
        setupStaticLights(lights);
        const std::string directory = (unstarted().directory.path() / "images").string();
        std::filesystem::create_directories(directory);
        int counter = 0;
        for (const Polygon* polygon : leafPolygons(world).polygons) {
            Lightmap lightmap{};
            buildLeafLightmaps(1, polygon, &lightmap, lights, STATIC_LIGHT_COUNT, counter,
                               directory.c_str());
            TgaImage image;
            PrintingMessageBoxes quiet(nullptr);
            readTgaFile(lightmap.fileName, image, quiet);
            result.images.emplace_back(image.pixels.get(), image.pixels.get() + LIGHTMAP_BYTES);
            result.fileNames.emplace_back(lightmap.fileName);
            result.lightmaps.push_back(lightmap);
        }
        return result;
    }();
    return baked;
}

void BM_Tree(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<FreshWorld>();
        state.ResumeTiming();
        world->buildTree();
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Tree)->Unit(benchmark::kMicrosecond);

void BM_Portals(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<FreshWorld>();
        world->buildTree();
        state.ResumeTiming();
        world->buildPortalSet();
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Portals)->Unit(benchmark::kMicrosecond);

void BM_BakeInMemory(benchmark::State& state) {
    FreshWorld world;
    world.buildTree();
    world.buildPortalSet();
    LightmapState lights;
    setupStaticLights(lights.staticLights);
    const std::string nowhere = (unstarted().directory.path() / "no-such-folder").string();
    const LeafPolygons leaves = leafPolygons(world);
    std::vector<Lightmap> lightmaps(leaves.polygons.size());
    for (auto _ : state) {
        int counter = 0;
        for (std::size_t i = 0; i < leaves.polygons.size(); ++i) {
            buildLeafLightmaps(1, leaves.polygons[i], &lightmaps[i], lights.staticLights,
                               STATIC_LIGHT_COUNT, counter, nowhere.c_str());
        }
        benchmark::DoNotOptimize(lightmaps.data());
    }
    state.counters["lightmaps"] = static_cast<double>(leaves.polygons.size());
}
BENCHMARK(BM_BakeInMemory)->Unit(benchmark::kMicrosecond);

void BM_WriteFiles(benchmark::State& state) {
    const BakedImages& baked = bakedImages();
    std::vector<std::uint8_t> image(LIGHTMAP_BYTES);
    for (auto _ : state) {
        for (std::size_t i = 0; i < baked.images.size(); ++i) {
            std::memcpy(image.data(), baked.images[i].data(), LIGHTMAP_BYTES);
            writeTGA(baked.fileNames[i].c_str(), LIGHTMAP_SIZE, LIGHTMAP_SIZE, 32, image.data());
        }
    }
    state.counters["files"] = static_cast<double>(baked.images.size());
}
BENCHMARK(BM_WriteFiles)->Unit(benchmark::kMicrosecond);

void BM_ReadFiles(benchmark::State& state) {
    const BakedImages& baked = bakedImages();
    PrintingMessageBoxes quiet(nullptr);
    for (auto _ : state) {
        for (const std::string& name : baked.fileNames) {
            TgaImage image;
            readTgaFile(name.c_str(), image, quiet);
            benchmark::DoNotOptimize(image.pixels.get());
        }
    }
    state.counters["files"] = static_cast<double>(baked.fileNames.size());
}
BENCHMARK(BM_ReadFiles)->Unit(benchmark::kMicrosecond);

void BM_Upload(benchmark::State& state) {
    const BakedImages& baked = bakedImages();
    unstarted().platform->window().makeCurrent();
    PrintingMessageBoxes quiet(nullptr);
    std::vector<TgaImage> images(baked.images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        images[i].width = LIGHTMAP_SIZE;
        images[i].height = LIGHTMAP_SIZE;
        images[i].bitsPerPixel = 32;
        images[i].pixels = std::make_unique<std::uint8_t[]>(LIGHTMAP_BYTES);
        std::memcpy(images[i].pixels.get(), baked.images[i].data(), LIGHTMAP_BYTES);
    }
    std::vector<Lightmap> lightmaps = baked.lightmaps;
    std::vector<GLuint> names(images.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < images.size(); ++i) {
            uploadTexture(lightmaps[i], images[i], LIGHTMAP_TEXTURE_PARAMETERS, quiet);
            names[i] = lightmaps[i].glName;
        }
        glFinish();
        state.PauseTiming();
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
        state.ResumeTiming();
    }
    state.counters["textures"] = static_cast<double>(images.size());
}
BENCHMARK(BM_Upload)->Unit(benchmark::kMicrosecond);

void BM_BuildLightmaps(benchmark::State& state) {
    const std::string start = unstarted().directory.path().string();
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<FreshWorld>();
        world->buildTree();
        world->buildPortalSet();
        LightmapState lights;
        setupStaticLights(lights.staticLights);
        state.ResumeTiming();
        buildLightmaps(*world->root, lights, start.c_str());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildLightmaps)->Unit(benchmark::kMicrosecond);

void BM_LoadLightmaps(benchmark::State& state) {
    BenchProgram& bench = unstarted();
    bench.platform->window().makeCurrent();
    const std::string start = bench.directory.path().string();
    PrintingMessageBoxes quiet(nullptr);
    FreshWorld world;
    world.buildTree();
    world.buildPortalSet();
    LightmapState lights;
    setupStaticLights(lights.staticLights);
    buildLightmaps(*world.root, lights, start.c_str());
    std::vector<GLuint> names;
    for (auto _ : state) {
        loadLightmaps(*world.root, quiet);
        glFinish();
        state.PauseTiming();
        names.clear();
        for (int id = 1; id <= world.tree.leafCount; ++id) {
            const BspNode* leaf = findLeafNode(world.tree, id);
            for (int i = 0; i < leaf->polygonCount(); ++i) {
                names.push_back(leaf->lightmaps[i].glName);
            }
        }
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLightmaps)->Unit(benchmark::kMicrosecond);

void BM_Textures(benchmark::State& state) {
    BenchProgram& bench = unstarted();
    bench.platform->window().makeCurrent();
    PrintingMessageBoxes quiet(nullptr);
    for (auto _ : state) {
        Texture textures[TEXTURE_COUNT] = {};
        loadTextureTable(textures, quiet);
        glFinish();
        state.PauseTiming();
        for (const Texture& texture : textures) {
            glDeleteTextures(1, &texture.glName);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Textures)->Unit(benchmark::kMillisecond);

void BM_Font(benchmark::State& state) {
    BenchProgram& bench = unstarted();
    bench.platform->window().makeCurrent();
    PrintingMessageBoxes quiet(nullptr);
    for (auto _ : state) {
        Font font;
        loadFont(font, "roman.glf", FONT_TEXTURE_NAME, quiet);
        glFinish();
        benchmark::DoNotOptimize(font.glyphs.get());
    }
}
BENCHMARK(BM_Font)->Unit(benchmark::kMicrosecond);

void BM_Sound(benchmark::State& state) {
    BenchProgram& bench = unstarted();
    Audio& audio = bench.platform->audio();
    PrintingMessageBoxes quiet(nullptr);
    for (auto _ : state) {
        auto sound = std::make_unique<SoundState>();
        initSound(audio, *sound, quiet);
        loadSounds(audio, *sound, quiet);
        state.PauseTiming();
        audio.BASS_Stop();
        audio.BASS_Free();
        sound.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Sound)->Unit(benchmark::kMillisecond);

void BM_Splines(benchmark::State& state) {
    BenchProgram& bench = unstarted();
    PrintingMessageBoxes quiet(nullptr);
    for (auto _ : state) {
        SplineState splines;
        loadSplines(splines, bench.program->splinePath, quiet);
        state.PauseTiming();
        for (int index = splines.splineCount - 1; index >= 0; --index) {
            deleteSpline(splines, index);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Splines)->Unit(benchmark::kMicrosecond);

// The whole sequence, each time in a new program with its own window, context and scratch
// directory (made and removed outside the timing).
void BM_StartUp(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<BenchProgram>(1280, 720);
        state.ResumeTiming();
        if (!bench->start()) {
            state.SkipWithError("the textures did not load");
            break;
        }
        glFinish();
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The usual case of a second run: the lightmap files of the last run are already there, and the
// bake writes over them.
void BM_StartUpOverLastRun(benchmark::State& state) {
    const BakedImages& baked = bakedImages();
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<BenchProgram>(1280, 720);
        const std::filesystem::path images = bench->directory.path() / "images";
        std::filesystem::create_directories(images);
        for (const std::string& name : baked.fileNames) {
            std::filesystem::copy_file(name, images / std::filesystem::path(name).filename());
        }
        state.ResumeTiming();
        if (!bench->start()) {
            state.SkipWithError("the textures did not load");
            break;
        }
        glFinish();
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpOverLastRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// startUp playing e3m4.map from the shared levels: the level's compile and whatever start-up
// does with it (its lights' bake too, once it has one), in a new program each time.
void BM_StartUpE3m4(benchmark::State& state) {
    const std::string path = SHARED_LEVELS + "/e3m4.map";
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("no e3m4.map beside the checkout");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<BenchProgram>(1280, 720, path);
        state.ResumeTiming();
        if (!bench->start()) {
            state.SkipWithError("e3m4.map did not load");
            break;
        }
        glFinish();
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpE3m4)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
