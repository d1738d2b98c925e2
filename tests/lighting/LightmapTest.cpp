#include "lighting/Lightmap.h"

#include "TempDirectory.h"
#include "render/Tga.h"
#include "support/GlTest.h"
#include "support/RecordingMessageBoxes.h"
#include "world/BuiltInLevel.h"
#include "world/World.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/resource.h>

namespace {

using Pixel = std::array<int, 4>;

// One polygon baked with the given lights, and its image as read back from the file.
struct Baked {
    Lightmap lightmap{};
    TgaImage image;
    int failedWrites = 0;

    Pixel at(int column, int row) const {
        const std::uint8_t* p = image.pixels.get() + (row * LIGHTMAP_SIZE + column) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

Baked bake(const Polygon& polygon, const std::vector<StaticLight>& lights,
           const TempDirectory& directory) {
    Baked baked;
    int counter = 0;
    baked.failedWrites = buildLeafLightmaps(1, &polygon, &baked.lightmap, lights.data(),
                                            int(lights.size()), counter, directory.path().c_str());
    RecordingMessageBoxes messages;
    EXPECT_TRUE(readTgaFile(baked.lightmap.fileName, baked.image, messages));
    EXPECT_EQ(baked.image.bitsPerPixel, 32u);
    return baked;
}

// The floor square 0..10 in x and z at y = 0, facing up: (0,0,0), (0,0,10), (10,0,0).
Polygon floorTriangle() {
    return triangle({0, 0, 0}, {0, 0, 10}, {10, 0, 0});
}

StaticLight whiteLight(Vector position, float brightness, float radius) {
    return {position, brightness, radius, 255, 255, 255};
}

// What one light gives a lumel, as the bake defines it.
float contribution(Vector lumel, Vector normal, const StaticLight& light) {
    const Vector toLight = light.position - lumel;
    const float distance = magnitude(toLight);
    return dotProduct(normal, toLight * (1.0f / distance)) * light.brightness / distance;
}

TEST(Lightmap, AFloorIsProjectedOnXzAndAWallOnYz) {
    TempDirectory directory;
    const Baked floor = bake(floorTriangle(), {}, directory);
    EXPECT_EQ(std::vector<float>(floor.lightmap.coordU, floor.lightmap.coordU + 3),
              (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(std::vector<float>(floor.lightmap.coordV, floor.lightmap.coordV + 3),
              (std::vector<float>{0, 1, 0}));

    // The wall x = 5 facing +x, 0..10 in y and 0..20 in z: u = y, v = z.
    const Baked wall = bake(triangle({5, 0, 0}, {5, 10, 0}, {5, 0, 20}), {}, directory);
    EXPECT_EQ(std::vector<float>(wall.lightmap.coordU, wall.lightmap.coordU + 3),
              (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(std::vector<float>(wall.lightmap.coordV, wall.lightmap.coordV + 3),
              (std::vector<float>{0, 0, 1}));

    // A roof slope rising along z (normal mostly up) is projected on x–z too.
    const Baked slope = bake(triangle({0, 0, 0}, {0, 3, 10}, {10, 0, 0}), {}, directory);
    EXPECT_EQ(std::vector<float>(slope.lightmap.coordV, slope.lightmap.coordV + 3),
              (std::vector<float>{0, 1, 0}));
}

TEST(Lightmap, LumelsNearALightAreBrighterAtTheValuesTheLightGives) {
    TempDirectory directory;
    const StaticLight light = whiteLight({0, 5, 0}, 1, 100);
    const Baked baked = bake(floorTriangle(), {light}, directory);

    // Column i, row j lies at x = 10 i / 16, z = 10 j / 16; the light is right above (0, 0).
    const Vector up(0, 1, 0);
    for (const auto& [i, j] : {std::pair{0, 0}, std::pair{15, 15}, std::pair{8, 2}}) {
        const Vector lumel(10.0f * float(i) / 16, 0, 10.0f * float(j) / 16);
        const int expected = int(255.0f * contribution(lumel, up, light));
        const Pixel pixel = baked.at(i, j);
        EXPECT_EQ(pixel[0], expected) << i << ", " << j;
        EXPECT_EQ(pixel[1], expected);
        EXPECT_EQ(pixel[2], expected);
        EXPECT_EQ(pixel[3], 255);
    }
    EXPECT_EQ(baked.at(0, 0)[0], 51); // 255 × 1 / 5
    EXPECT_GT(baked.at(0, 0)[0], baked.at(15, 15)[0]);
    EXPECT_GT(baked.at(1, 0)[0], baked.at(2, 0)[0]);
}

TEST(Lightmap, TheColourIsStoredRedBlueGreen) {
    TempDirectory directory;
    // red 200, blue 40, green 100.
    const StaticLight light{{0, 5, 0}, 5, 100, 200, 40, 100};
    const Pixel pixel = bake(floorTriangle(), {light}, directory).at(0, 0);
    EXPECT_EQ(pixel[0], 200);
    EXPECT_EQ(pixel[1], 100);
    EXPECT_EQ(pixel[2], 40);
}

TEST(Lightmap, LightsThatGiveNothing) {
    TempDirectory directory;
    struct Case {
        const char* what;
        StaticLight light;
    };
    const Case cases[] = {
        {"behind the floor", whiteLight({5, -5, 5}, 5, 100)},
        {"in the floor's plane", whiteLight({50, 0, 5}, 5, 100)},
        // The nearest lumel (15, 15) lies 9.8 from a light 20 above (9.4, 0, 9.4): just out.
        {"out of reach", whiteLight({9.375f, 20, 9.375f}, 5, 20)},
    };
    for (const Case& c : cases) {
        const Baked baked = bake(floorTriangle(), {c.light}, directory);
        for (int j = 0; j < LIGHTMAP_SIZE; ++j) {
            for (int i = 0; i < LIGHTMAP_SIZE; ++i) {
                EXPECT_EQ(baked.at(i, j), (Pixel{0, 0, 0, 255})) << c.what << ' ' << i << ',' << j;
            }
        }
    }
}

TEST(Lightmap, ChannelsStopAt255) {
    TempDirectory directory;
    // Each light alone gives 153 right below it; together 306.
    const std::vector<StaticLight> lights = {whiteLight({0, 5, 0}, 3, 100),
                                             whiteLight({0, 5, 0}, 3, 100)};
    EXPECT_EQ(bake(floorTriangle(), {lights[0]}, directory).at(0, 0)[0], 153);
    EXPECT_EQ(bake(floorTriangle(), lights, directory).at(0, 0), (Pixel{255, 255, 255, 255}));
}

TEST(Lightmap, LevelLightsSevenAndEightAreCyanAndOrange) {
    TempDirectory directory;
    StaticLight lights[STATIC_LIGHT_COUNT];
    setupStaticLights(lights);
    EXPECT_FLOAT_EQ(lights[0].position.x, -4);
    EXPECT_FLOAT_EQ(lights[6].brightness, 30);

    // The corridor floor under light 7 at (140, 0, −20); a ceiling patch 30 above light 8 at
    // (0, 25, 0), where it does not saturate.
    const Polygon corridorFloor = triangle({130, -10, -30}, {130, -10, -10}, {150, -10, -30});
    const Pixel cyan = bake(corridorFloor, {lights[7]}, directory).at(8, 8);
    EXPECT_EQ(cyan[0], 0);
    EXPECT_GT(cyan[1], 100);
    EXPECT_EQ(cyan[1], cyan[2]);

    const Polygon ceilingPatch = triangle({-10, 55, -10}, {10, 55, -10}, {-10, 55, 10});
    const Pixel orange = bake(ceilingPatch, {lights[8]}, directory).at(8, 8);
    EXPECT_GT(orange[0], orange[1]);
    EXPECT_GT(orange[1], orange[2]);
    EXPECT_GT(orange[2], 0);
    // 250 : 170 : 50, up to truncation.
    EXPECT_NEAR(orange[1], orange[0] * 170.0 / 250.0, 1.0);
    EXPECT_NEAR(orange[2], orange[0] * 50.0 / 250.0, 1.0);
}

TEST(Lightmap, DegeneratePolygonsBakeWithoutDividingByZero) {
    TempDirectory directory;
    const std::vector<StaticLight> lights = {whiteLight({0, 5, 0}, 5, 100),
                                             whiteLight({3, 3, 30}, 5, 100)};
    // A wall whose normal is (1, 1, 0): no component is strictly largest, and the one the
    // tie-break picks is zero.
    const Baked diagonal = bake(triangle({0, 0, 0}, {-1, 1, 0}, {0, 0, 10}), lights, directory);
    // All three vertices in one point: no normal, no area.
    const Baked point = bake(triangle({1, 1, 1}, {1, 1, 1}, {1, 1, 1}), lights, directory);
    for (const Baked* baked : {&diagonal, &point}) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(std::isfinite(baked->lightmap.coordU[k]));
            EXPECT_TRUE(std::isfinite(baked->lightmap.coordV[k]));
        }
    }
    EXPECT_GT(diagonal.at(8, 8)[0], 0);
    EXPECT_EQ(point.at(8, 8), (Pixel{0, 0, 0, 255}));
}

// The built-in level with its tree and portals, ready to bake into a temporary start
// directory.
class LevelLightmaps : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        buildWorld(world, level.polygons, LEVEL_POLYGON_COUNT);
        setupStaticLights(state.staticLights);
    }
    void TearDown() override {
        releaseLeafLightmaps(*world.root);
        GlTest::TearDown();
    }

    BspNode& leaf(int id) { return *findLeafNode(world.tree, id); }

    std::string lightmapFile(int number) const {
        return (directory.path() / "images" / ("lm" + std::to_string(number) + ".tga")).string();
    }

    BuiltInLevel level;
    World world;
    LightmapState state;
    TempDirectory directory;
};

TEST_F(LevelLightmaps, EveryLeafPolygonGetsAFileNumberedInBakingOrder) {
    ASSERT_FALSE(std::filesystem::exists(directory.path() / "images"));
    EXPECT_EQ(buildLightmaps(*world.root, state, directory.path().c_str()), 0);
    EXPECT_EQ(state.lightmapCounter, 82);

    int number = 0;
    for (int id = 1; id <= world.tree.leafCount; ++id) {
        const BspNode& node = leaf(id);
        ASSERT_NE(node.lightmaps, nullptr);
        for (int i = 0; i < node.polygonCount(); ++i) {
            EXPECT_EQ(std::string(node.lightmaps[i].fileName), lightmapFile(number));
            EXPECT_EQ(std::filesystem::file_size(lightmapFile(number)), 18u + 16 * 16 * 4);
            ++number;
        }
    }
    EXPECT_EQ(number, 82);
    EXPECT_FALSE(std::filesystem::exists(lightmapFile(82)));
    // The root was split, so it owns no lightmaps.
    EXPECT_EQ(world.root->lightmaps, nullptr);
}

TEST_F(LevelLightmaps, ARebakeOverwritesTheFilesOfTheLastRun) {
    ASSERT_EQ(buildLightmaps(*world.root, state, directory.path().c_str()), 0);
    std::ofstream(lightmapFile(0), std::ios::trunc) << "stale";
    LightmapState again;
    setupStaticLights(again.staticLights);
    ASSERT_EQ(buildLightmaps(*world.root, again, directory.path().c_str()), 0);
    EXPECT_EQ(std::filesystem::file_size(lightmapFile(0)), 18u + 16 * 16 * 4);
}

TEST_F(LevelLightmaps, TheLevelIsLitWhereTheLightsAre) {
    ASSERT_EQ(buildLightmaps(*world.root, state, directory.path().c_str()), 0);
    // Saturated right next to the lights, dark where they hardly reach.
    int brightest = 0;
    int darkest = 255;
    for (int id = 1; id <= world.tree.leafCount; ++id) {
        const BspNode& node = leaf(id);
        for (int i = 0; i < node.polygonCount(); ++i) {
            RecordingMessageBoxes messages;
            TgaImage image;
            ASSERT_TRUE(readTgaFile(node.lightmaps[i].fileName, image, messages));
            for (size_t p = 0; p < image.pixelBytes(); p += 4) {
                brightest = std::max(brightest, int(image.pixels[p + 1]));
                darkest = std::min(darkest, int(image.pixels[p + 1]));
            }
        }
    }
    EXPECT_EQ(brightest, 255);
    EXPECT_LT(darkest, 64);
}

TEST_F(LevelLightmaps, FilesComeBackAsTexturesHoldingTheBakedTexels) {
    ASSERT_EQ(buildLightmaps(*world.root, state, directory.path().c_str()), 0);
    RecordingMessageBoxes messages;
    EXPECT_TRUE(loadLightmaps(*world.root, messages));
    EXPECT_TRUE(messages.messages.empty());

    for (int id = 1; id <= world.tree.leafCount; ++id) {
        const BspNode& node = leaf(id);
        for (int i = 0; i < node.polygonCount(); ++i) {
            const Lightmap& lightmap = node.lightmaps[i];
            ASSERT_NE(lightmap.glName, 0u);
            EXPECT_EQ(lightmap.width, 16u);
            EXPECT_EQ(lightmap.bitsPerPixel, 32u);
        }
    }
    // Texture level 0 of the first lightmap holds the file's texels, red first.
    const Lightmap& first = leaf(1).lightmaps[0];
    TgaImage image;
    ASSERT_TRUE(readTgaFile(first.fileName, image, messages));
    std::vector<std::uint8_t> texels(16 * 16 * 4);
    glBindTexture(GL_TEXTURE_2D, first.glName);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), image.pixels.get()));

    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST_MIPMAP_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &filter);
    EXPECT_EQ(filter, GL_CLAMP);
}

TEST_F(LevelLightmaps, UnwritableFilesAreReportedWhenReadBackAndLeaveNoTexture) {
    // A file where the images folder should be: no lightmap can be written.
    std::ofstream(directory.path() / "images") << "in the way";
    EXPECT_EQ(buildLightmaps(*world.root, state, directory.path().c_str()), 82);

    RecordingMessageBoxes messages;
    EXPECT_FALSE(loadLightmaps(*world.root, messages));
    ASSERT_EQ(messages.messages.size(), 82u);
    EXPECT_EQ(messages.messages[0].text, "Image file was not found");
    EXPECT_EQ(messages.messages[0].caption, "Error");
    EXPECT_EQ(leaf(1).lightmaps[0].glName, 0u);
}

// Files whose write fails although something stays in their place: each is reported as not
// found when it is read back, and only those.
TEST_F(LevelLightmaps, AFailedWriteThatLeavesAFileBehindIsReported) {
    const std::filesystem::path images = directory.path() / "images";
    std::filesystem::create_directory(images);
    // A folder of the file's name, and a link to a device on which every write fails as on a
    // full disk.
    std::filesystem::create_directory(lightmapFile(3));
    std::filesystem::create_symlink("/dev/full", lightmapFile(75));
    EXPECT_EQ(buildLightmaps(*world.root, state, directory.path().c_str()), 2);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(lightmapFile(75))));

    RecordingMessageBoxes messages;
    EXPECT_FALSE(loadLightmaps(*world.root, messages));
    ASSERT_EQ(messages.messages.size(), 2u);
    for (const RecordedMessage& message : messages.messages) {
        EXPECT_EQ(message.text, "Image file was not found");
    }
    int number = 0;
    for (int id = 1; id <= world.tree.leafCount; ++id) {
        const BspNode& node = leaf(id);
        for (int i = 0; i < node.polygonCount(); ++i, ++number) {
            EXPECT_EQ(node.lightmaps[i].glName == 0, number == 3 || number == 75) << number;
        }
    }
}

TEST_F(LevelLightmaps, AWriteCutShortLeavesNoEmptyFileAndIsReported) {
    // No file may grow: every lightmap is created and then cannot take a byte, as on a disk
    // that is full.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit none = previous;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    const int failed = buildLightmaps(*world.root, state, directory.path().c_str());
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(failed, 82);
    EXPECT_FALSE(std::filesystem::exists(lightmapFile(0)));
    RecordingMessageBoxes messages;
    EXPECT_FALSE(loadLightmaps(*world.root, messages));
    ASSERT_EQ(messages.messages.size(), 82u);
    for (const RecordedMessage& message : messages.messages) {
        EXPECT_EQ(message.text, "Image file was not found");
    }
}

TEST_F(LevelLightmaps, AStartDirectoryTooLongForTheFileNamesIsReported) {
    const std::string longDirectory = (directory.path() / std::string(240, 'd')).string();
    std::filesystem::create_directories(longDirectory);
    EXPECT_EQ(buildLightmaps(*world.root, state, longDirectory.c_str()), 82);
    EXPECT_EQ(state.lightmapCounter, 82);
    EXPECT_EQ(leaf(1).lightmaps[0].fileName[0], '\0');
}

TEST_F(LevelLightmaps, ReleaseFreesEveryLeafsLightmaps) {
    ASSERT_EQ(buildLightmaps(*world.root, state, directory.path().c_str()), 0);
    releaseLeafLightmaps(*world.root);
    for (int id = 1; id <= world.tree.leafCount; ++id) {
        EXPECT_EQ(leaf(id).lightmaps, nullptr);
    }
}

} // namespace
