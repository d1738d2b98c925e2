// The LibreQuake levels in the textures view against pictures of the same poses that a mature
// Quake engine drew from the same files (../shared/levels/lq/reference): sandrel-headless plays
// each level with its archives, at each named pose, 640 × 360, images without lightmaps, and the
// two pictures must show the same surfaces in the same places with the same images.
//
// Both pictures are averaged over blocks of BLOCK × BLOCK pixels, which forgives what two engines
// may differ in (texture filtering, a pixel of rasterisation), and compared twice:
// - the pattern: the correlation of the blocks' brightness. The same surfaces in the same places
//   give the same light and dark blocks; another view gives an unrelated pattern even where the
//   level's images are all of one brown;
// - the colours: the share of blocks whose mean colours differ by at most BLOCK_TOLERANCE on the
//   0–255 scale, averaged over the channels. A surface with another image changes its colour.
// Items and monsters are drawn in the reference only (a few blocks), and the blocks under the
// HUD's text are left out. Measured here: the same pose correlates by 0.65–0.99 with 95–100 % of
// its blocks agreeing; two different poses of one level by −0.06–0.35, while up to 96 % of their
// blocks can agree in colour (lq_e2m2 is brown throughout), which is why both measures are asked
// for. The second test keeps that margin honest.
#include "HeadlessRun.h"

#include "images/Png.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 360;
constexpr int BLOCK = 10;
constexpr double BLOCK_TOLERANCE = 16.0;
constexpr double AGREEING_SHARE = 0.9;
constexpr double LEAST_CORRELATION = 0.6;
// The HUD's lines in the top left corner.
constexpr int HUD_WIDTH = 240;
constexpr int HUD_HEIGHT = 60;

const fs::path LQ = fs::path(SANDREL_SHARED_LEVELS) / "lq";

struct ReferencePose {
    std::string map;
    std::string name;
    double x = 0, y = 0, z = 0, yaw = 0, pitch = 0;
};

std::vector<ReferencePose> readPoses() {
    std::vector<ReferencePose> poses;
    std::ifstream file(LQ / "reference" / "poses.txt");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        ReferencePose pose;
        if (fields >> pose.map >> pose.name >> pose.x >> pose.y >> pose.z >> pose.yaw >>
            pose.pitch) {
            poses.push_back(pose);
        }
    }
    return poses;
}

// Mean red, green and blue of each block, row by row.
using Blocks = std::vector<double>;

Blocks blocksOf(int width, int height, const std::uint8_t* pixels, int bytesPerPixel) {
    Blocks blocks;
    for (int by = 0; by + BLOCK <= height; by += BLOCK) {
        for (int bx = 0; bx + BLOCK <= width; bx += BLOCK) {
            if (bx < HUD_WIDTH && by < HUD_HEIGHT) {
                continue;
            }
            double sum[3] = {0, 0, 0};
            for (int y = by; y < by + BLOCK; ++y) {
                for (int x = bx; x < bx + BLOCK; ++x) {
                    const std::uint8_t* p =
                        pixels + (static_cast<std::size_t>(y) * width + x) * bytesPerPixel;
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += p[c];
                    }
                }
            }
            for (double s : sum) {
                blocks.push_back(s / (BLOCK * BLOCK));
            }
        }
    }
    return blocks;
}

double brightness(const Blocks& blocks, size_t block) {
    return 0.299 * blocks[3 * block] + 0.587 * blocks[3 * block + 1] +
           0.114 * blocks[3 * block + 2];
}

double brightnessCorrelation(const Blocks& a, const Blocks& b) {
    const size_t count = a.size() / 3;
    if (a.size() != b.size() || count == 0) {
        return 0.0;
    }
    double meanA = 0.0;
    double meanB = 0.0;
    for (size_t i = 0; i < count; ++i) {
        meanA += brightness(a, i) / count;
        meanB += brightness(b, i) / count;
    }
    double product = 0.0;
    double squaresA = 0.0;
    double squaresB = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double da = brightness(a, i) - meanA;
        const double db = brightness(b, i) - meanB;
        product += da * db;
        squaresA += da * da;
        squaresB += db * db;
    }
    return squaresA > 0.0 && squaresB > 0.0 ? product / std::sqrt(squaresA * squaresB) : 0.0;
}

double agreeingShare(const Blocks& a, const Blocks& b) {
    if (a.size() != b.size() || a.empty()) {
        return 0.0;
    }
    int agreeing = 0;
    const int count = static_cast<int>(a.size() / 3);
    for (int i = 0; i < count; ++i) {
        double difference = 0.0;
        for (int c = 0; c < 3; ++c) {
            difference += std::fabs(a[3 * i + c] - b[3 * i + c]);
        }
        agreeing += difference / 3.0 <= BLOCK_TOLERANCE ? 1 : 0;
    }
    return static_cast<double>(agreeing) / count;
}

Blocks referenceBlocks(const ReferencePose& pose) {
    const fs::path path = LQ / "reference" / (pose.map + "-" + pose.name + "-textures.png");
    RgbaImage image;
    std::string reason;
    if (!readPng(path, image, reason) || image.width != WIDTH || image.height != HEIGHT) {
        ADD_FAILURE() << path << ": " << reason;
        return {};
    }
    return blocksOf(image.width, image.height, image.rgba.data(), 4);
}

class ReferencePictures : public HeadlessFrames {
protected:
    void SetUp() override {
        if (!fs::exists(LQ / "reference" / "poses.txt")) {
            GTEST_SKIP() << LQ << " is not here";
        }
        HeadlessFrames::SetUp();
    }
};

TEST_F(ReferencePictures, TheTexturesViewShowsWhatTheReferenceShows) {
    for (const ReferencePose& pose : readPoses()) {
        SCOPED_TRACE(pose.map + " " + pose.name);
        ScriptText script(WIDTH, HEIGHT);
        script.setting("map " + (LQ / "lq1" / "maps" / (pose.map + ".map")).string());
        script.setting("textures " + (LQ / "texture-wads").string());
        std::ostringstream at;
        at << "pose " << pose.x << " " << pose.y << " " << pose.z << " " << pose.yaw << " "
           << pose.pitch;
        script.at(2, at.str());
        script.at(2, "view textures");
        const std::string shot = pose.map + "-" + pose.name + ".tga";
        script.at(3, "screenshot " + shot);
        const HeadlessResult result = runHeadless(script);
        ASSERT_EQ(result.exitCode, 0);
        const Picture picture = readScreenshot(shot);
        ASSERT_EQ(picture.width, WIDTH);
        ASSERT_EQ(picture.height, HEIGHT);
        const Blocks ours = blocksOf(WIDTH, HEIGHT, picture.rgb.data(), 3);
        const Blocks reference = referenceBlocks(pose);
        const double correlation = brightnessCorrelation(ours, reference);
        const double share = agreeingShare(ours, reference);
        EXPECT_GE(correlation, LEAST_CORRELATION);
        EXPECT_GE(share, AGREEING_SHARE);
        std::printf("%s %s: correlation %.2f, %.0f %% of the blocks agree\n", pose.map.c_str(),
                    pose.name.c_str(), correlation, 100.0 * share);
    }
}

// Two poses of one level are as alike as two views of it get: the pattern must tell them apart
// by a margin, whatever their colours.
TEST_F(ReferencePictures, AnotherPoseOfTheSameLevelDoesNotAgree) {
    const std::vector<ReferencePose> poses = readPoses();
    for (const ReferencePose& a : poses) {
        for (const ReferencePose& b : poses) {
            if (a.map != b.map || a.name >= b.name) {
                continue;
            }
            SCOPED_TRACE(a.map + " " + a.name + " against " + b.name);
            const Blocks first = referenceBlocks(a);
            const Blocks second = referenceBlocks(b);
            EXPECT_LT(brightnessCorrelation(first, second), LEAST_CORRELATION - 0.2);
        }
    }
}

} // namespace
