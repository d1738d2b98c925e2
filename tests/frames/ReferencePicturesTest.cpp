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

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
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

// A script of the pose's level with LibreQuake's archives, and its pose line.
ScriptText poseScript(const ReferencePose& pose, std::string& poseLine) {
    ScriptText script(WIDTH, HEIGHT);
    script.setting("map " + (LQ / "lq1" / "maps" / (pose.map + ".map")).string());
    script.setting("textures " + (LQ / "texture-wads").string());
    std::ostringstream at;
    at << "pose " << pose.x << " " << pose.y << " " << pose.z << " " << pose.yaw << " "
       << pose.pitch;
    poseLine = at.str();
    return script;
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
        std::string poseLine;
        ScriptText script = poseScript(pose, poseLine);
        script.at(2, poseLine);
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

// ---- The lighting view against the reference's lightmaps on white ----
//
// The reference's "-lighting" pictures are that engine's lightmaps on white surfaces, which is
// what the lighting view draws. Two engines' bakes never agree texel for texel (other falloffs,
// other sample points, a light tool's own tricks), so the comparison asks two things a viewer
// would notice, over a grid of LIGHT_COLUMNS × LIGHT_ROWS cells:
// - no missing light: of the pixels the reference shows lit (luma above LIT_LUMA) the share that
//   sandrel draws black (luma below BLACK_LUMA) is small. Sunlight or a sky's light left out of a
//   bake paints whole sunlit floors black, which this catches and a mean would blur;
// - the same bright and dark places: the rank correlation of the cells' mean luma. Ranks forgive
//   a different overall level or gamma of the light (a monotone change) and ask only that the
//   bright cells are bright in both.
// Cells where the geometry differs (items and monsters, drawn in the reference only) are found
// from the textures views of both engines, whose colours there differ by more than
// GEOMETRY_TOLERANCE, and left out of both measures, as are the cells under the HUD.
constexpr int LIGHT_COLUMNS = 16;
constexpr int LIGHT_ROWS = 9;
constexpr int CELL = WIDTH / LIGHT_COLUMNS;
constexpr double LIT_LUMA = 40.0;
constexpr double BLACK_LUMA = 10.0;
constexpr double GEOMETRY_TOLERANCE = 32.0;
// What the bake must reach: the goal of the lighting as the light tools give it. Two different
// poses of one level correlate by −0.06–0.35 (see above), well below the correlation asked for.
constexpr double MOST_BLACK_SHARE = 0.03;
constexpr double LEAST_RANK_CORRELATION = 0.6;

double luma(const std::uint8_t* p) {
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

// A picture as three bytes a pixel, rows top first.
struct Rgb {
    std::vector<std::uint8_t> bytes;
    const std::uint8_t* at(int x, int y) const {
        return &bytes[(static_cast<std::size_t>(y) * WIDTH + x) * 3];
    }
};

bool readReference(const ReferencePose& pose, const std::string& kind, Rgb& out) {
    const fs::path path = LQ / "reference" / (pose.map + "-" + pose.name + "-" + kind + ".png");
    RgbaImage image;
    std::string reason;
    if (!readPng(path, image, reason) || image.width != WIDTH || image.height != HEIGHT) {
        ADD_FAILURE() << path << ": " << (reason.empty() ? "not 640 x 360" : reason);
        return false;
    }
    out.bytes.clear();
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        out.bytes.insert(out.bytes.end(), &image.rgba[i], &image.rgba[i] + 3);
    }
    return true;
}

bool underHud(int column, int row) {
    return column * CELL < HUD_WIDTH && row * CELL < HUD_HEIGHT;
}

// Whether the cell shows the same surfaces in both textures views.
bool sameGeometry(const Rgb& ours, const Rgb& reference, int column, int row) {
    double difference = 0.0;
    for (int y = row * CELL; y < (row + 1) * CELL; ++y) {
        for (int x = column * CELL; x < (column + 1) * CELL; ++x) {
            for (int c = 0; c < 3; ++c) {
                difference += std::abs(ours.at(x, y)[c] - reference.at(x, y)[c]);
            }
        }
    }
    return difference / (3.0 * CELL * CELL) <= GEOMETRY_TOLERANCE;
}

double cellLuma(const Rgb& picture, int column, int row) {
    double sum = 0.0;
    for (int y = row * CELL; y < (row + 1) * CELL; ++y) {
        for (int x = column * CELL; x < (column + 1) * CELL; ++x) {
            sum += luma(picture.at(x, y));
        }
    }
    return sum / (CELL * CELL);
}

// Ranks from 1, ties sharing their mean rank.
std::vector<double> ranks(const std::vector<double>& values) {
    std::vector<std::size_t> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [&values](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> result(values.size());
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i;
        while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]]) {
            ++j;
        }
        for (std::size_t k = i; k <= j; ++k) {
            result[order[k]] = 0.5 * static_cast<double>(i + j) + 1.0;
        }
        i = j + 1;
    }
    return result;
}

double pearson(const std::vector<double>& a, const std::vector<double>& b) {
    const double count = static_cast<double>(a.size());
    double meanA = 0.0;
    double meanB = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        meanA += a[i] / count;
        meanB += b[i] / count;
    }
    double product = 0.0;
    double squaresA = 0.0;
    double squaresB = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        product += (a[i] - meanA) * (b[i] - meanB);
        squaresA += (a[i] - meanA) * (a[i] - meanA);
        squaresB += (b[i] - meanB) * (b[i] - meanB);
    }
    return squaresA > 0.0 && squaresB > 0.0 ? product / std::sqrt(squaresA * squaresB) : 0.0;
}

struct LightingAgreement {
    double blackShare = 0.0;
    double rankCorrelation = 0.0;
    int cellsCompared = 0;
};

LightingAgreement compareLighting(const Rgb& ours, const Rgb& reference, const Rgb& oursTextures,
                                  const Rgb& referenceTextures) {
    LightingAgreement agreement;
    std::vector<double> ourCells;
    std::vector<double> referenceCells;
    long lit = 0;
    long black = 0;
    for (int row = 0; row < LIGHT_ROWS; ++row) {
        for (int column = 0; column < LIGHT_COLUMNS; ++column) {
            if (underHud(column, row) ||
                !sameGeometry(oursTextures, referenceTextures, column, row)) {
                continue;
            }
            ourCells.push_back(cellLuma(ours, column, row));
            referenceCells.push_back(cellLuma(reference, column, row));
            for (int y = row * CELL; y < (row + 1) * CELL; ++y) {
                for (int x = column * CELL; x < (column + 1) * CELL; ++x) {
                    if (luma(reference.at(x, y)) > LIT_LUMA) {
                        ++lit;
                        black += luma(ours.at(x, y)) < BLACK_LUMA ? 1 : 0;
                    }
                }
            }
        }
    }
    agreement.cellsCompared = static_cast<int>(ourCells.size());
    agreement.blackShare = lit > 0 ? static_cast<double>(black) / static_cast<double>(lit) : 0.0;
    agreement.rankCorrelation = pearson(ranks(ourCells), ranks(referenceCells));
    return agreement;
}

// Sandrel's textures view and lighting view of one pose, the light styles held still.
bool drawPose(const ReferencePose& pose, Rgb& textures, Rgb& lighting) {
    std::string poseLine;
    ScriptText script = poseScript(pose, poseLine);
    script.at(2, poseLine);
    script.at(2, "styles steady");
    script.at(2, "view textures");
    script.at(3, "screenshot textures.tga");
    script.at(4, poseLine);
    script.at(4, "view lighting");
    script.at(5, "screenshot lighting.tga");
    const HeadlessResult result = runHeadless(script);
    EXPECT_EQ(result.exitCode, 0);
    for (auto [file, picture] :
         {std::pair{"textures.tga", &textures}, {"lighting.tga", &lighting}}) {
        const Picture shot = readScreenshot(file);
        if (shot.width != WIDTH || shot.height != HEIGHT) {
            ADD_FAILURE() << file << " is not 640 x 360";
            return false;
        }
        picture->bytes = shot.rgb;
    }
    return result.exitCode == 0;
}

TEST_F(ReferencePictures, TheLightingViewLightsWhatTheReferenceLights) {
    for (const ReferencePose& pose : readPoses()) {
        SCOPED_TRACE(pose.map + " " + pose.name);
        Rgb textures;
        Rgb lighting;
        Rgb referenceTextures;
        Rgb referenceLighting;
        if (!drawPose(pose, textures, lighting) ||
            !readReference(pose, "textures", referenceTextures) ||
            !readReference(pose, "lighting", referenceLighting)) {
            continue;
        }
        const LightingAgreement agreement =
            compareLighting(lighting, referenceLighting, textures, referenceTextures);
        std::printf("%s %s lighting: %.1f %% of the reference's lit pixels black, rank "
                    "correlation %.2f over %d cells\n",
                    pose.map.c_str(), pose.name.c_str(), 100.0 * agreement.blackShare,
                    agreement.rankCorrelation, agreement.cellsCompared);
        EXPECT_GE(agreement.cellsCompared, LIGHT_COLUMNS * LIGHT_ROWS / 2);
        EXPECT_LE(agreement.blackShare, MOST_BLACK_SHARE);
        EXPECT_GE(agreement.rankCorrelation, LEAST_RANK_CORRELATION);
    }
}

} // namespace
