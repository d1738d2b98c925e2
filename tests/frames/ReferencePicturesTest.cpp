// The LibreQuake levels in the textures view against pictures of the same poses that a mature
// Quake engine drew from the same files (../shared/levels/lq/reference): sandrel-headless plays
// each level with its archives, at each named pose, 640 × 360, images without lightmaps, and the
// two pictures must show the same surfaces in the same places with the same images.
//
// The measure: both pictures averaged over blocks of BLOCK × BLOCK pixels, and a block agrees
// when its mean colours differ by at most BLOCK_TOLERANCE on the 0–255 scale, averaged over the
// three channels. A block of one image seen at a slightly different offset or filtered another
// way keeps its mean colour, so the measure forgives what two engines may differ in (texture
// filtering, a pixel of rasterisation), and a block showing another image, another surface or
// an image misaligned by more than its detail does not agree. Items and monsters are drawn in
// the reference only, and the HUD's rows in sandrel's only; they cover a few blocks, so a pose
// passes when at least AGREEING_SHARE of its blocks agree. The same measure between a reference
// picture and the reference of another pose stays well below that share (the second test), so
// passing it is not a matter of similar colours.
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
constexpr int BLOCK = 20;
constexpr double BLOCK_TOLERANCE = 24.0;
constexpr double AGREEING_SHARE = 0.75;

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
        const double share =
            agreeingShare(blocksOf(WIDTH, HEIGHT, picture.rgb.data(), 3), referenceBlocks(pose));
        EXPECT_GE(share, AGREEING_SHARE);
        std::printf("%s %s: %.0f %% of the blocks agree\n", pose.map.c_str(), pose.name.c_str(),
                    100.0 * share);
    }
}

TEST_F(ReferencePictures, AnotherPoseOfTheSameLevelDoesNotAgree) {
    const std::vector<ReferencePose> poses = readPoses();
    for (const ReferencePose& a : poses) {
        for (const ReferencePose& b : poses) {
            if (a.map != b.map || a.name >= b.name) {
                continue;
            }
            SCOPED_TRACE(a.map + " " + a.name + " against " + b.name);
            EXPECT_LT(agreeingShare(referenceBlocks(a), referenceBlocks(b)), AGREEING_SHARE / 2);
        }
    }
}

} // namespace
