// The leak's point file: the points along the compiler's path, their text, and the file written
// beside the level, removed once the level is sealed, and a warning where it cannot be written.
#include "level/PointFile.h"
#include "level/LevelCompiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The distance from p to the nearest segment of the path.
double distanceToPath(const Vector3d& p, const std::vector<Vector3d>& path) {
    double nearest = length(p - path[0]);
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const Vector3d along = path[i + 1] - path[i];
        const double squared = dot(along, along);
        const double t =
            squared > 0.0 ? std::clamp(dot(p - path[i], along) / squared, 0.0, 1.0) : 0.0;
        nearest = std::min(nearest, length(p - (path[i] + along * t)));
    }
    return nearest;
}

// What every point file must be of its path: the first point at the entity, the last outside,
// every corner of the path kept, no step longer than the spacing and nothing off the line.
void expectPointsAlong(const std::vector<Vector3d>& path) {
    const std::vector<Vector3d> points = pointFilePoints(path);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front(), path.front());
    EXPECT_EQ(points.back(), path.back());
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        EXPECT_LE(length(points[i + 1] - points[i]), POINT_FILE_SPACING + 1e-9) << i;
    }
    for (const Vector3d& point : points) {
        EXPECT_LT(distanceToPath(point, path), 1e-9);
    }
    for (const Vector3d& corner : path) {
        EXPECT_NE(std::find(points.begin(), points.end(), corner), points.end());
    }
}

TEST(PointFileTest, IsNamedForTheLevelBesideIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"maps/e1m1.map", "maps/e1m1.pts"},
        {"e1m1", "e1m1.pts"},
        {"my.levels/e1m1.MAP", "my.levels/e1m1.pts"},
    };
    for (const auto& [map, points] : cases) {
        EXPECT_EQ(pointFilePath(map), points) << map;
    }
}

TEST(PointFileTest, PointsFollowThePathNoFartherApartThanTheSpacing) {
    const std::vector<std::vector<Vector3d>> paths = {
        {{0, 0, 0}, {20, 0, 0}},
        {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}},
        // A corner twice and a diagonal that is no whole number of steps.
        {{-5, 3, 1}, {-5, 3, 1}, {100, -37.5, 64.25}, {101, -37.5, 64.25}},
    };
    for (const std::vector<Vector3d>& path : paths) {
        SCOPED_TRACE(path.size());
        expectPointsAlong(path);
    }
    EXPECT_EQ(pointFilePoints({{0, 0, 0}, {20, 0, 0}}).size(), 4u);
    EXPECT_EQ(pointFilePoints({{1, 2, 3}}), (std::vector<Vector3d>{{1, 2, 3}}));
    EXPECT_TRUE(pointFilePoints({}).empty());
}

TEST(PointFileTest, TheCompilersLeakBecomesPointsFromTheEntityToTheOutside) {
    CompiledLevel level;
    std::vector<MapMessage> messages;
    ASSERT_TRUE(compileMapFile(std::string(SANDREL_TEST_MAPS) + "/box_hole.map", level, messages));
    ASSERT_TRUE(level.leak);
    // The start is the leaking entity; the path ends beyond the hole in the east wall.
    EXPECT_EQ(level.leak->path.front(), (Vector3d{64, 128, 24}));
    EXPECT_GT(level.leak->path.back().x, 272.0);
    expectPointsAlong(level.leak->path);
}

TEST(PointFileTest, TheTextIsOnePointALineToAThousandth) {
    EXPECT_EQ(pointFileText({{64, 128, 24}, {0.5, -3.25, 1e-9}, {-0.0001, 1.0004999, -2.0005}}),
              "64 128 24\n0.5 -3.25 0\n0 1 -2.001\n");
    EXPECT_EQ(pointFileText({}), "");
}

class PointFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() / (std::string("sandrel-points-") + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string mapPath() const { return (folder / "room.map").string(); }
    fs::path points() const { return folder / "room.pts"; }

    fs::path folder;
    const LevelLeak leak{{{64, 128, 24}, {256, 128, 64}, {368, 128, 64}}, "info_player_start", {}};
};

TEST_F(PointFileOnDisk, ALeakIsWrittenAndTheSealedLevelRemovesIt) {
    std::vector<MapMessage> messages;
    writePointFile(mapPath(), leak, messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(readText(points()), pointFileText(pointFilePoints(leak.path)));

    writePointFile(mapPath(), std::nullopt, messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(fs::exists(points()));
    // Nothing to remove is nothing to say.
    writePointFile(mapPath(), std::nullopt, messages);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PointFileOnDisk, AFileThatCannotBeWrittenIsAWarningAndAFolderIsNeverRemoved) {
    // A folder where the file would go: it cannot be written, whoever runs the test.
    fs::create_directories(points() / "kept");
    std::vector<MapMessage> messages;
    writePointFile(mapPath(), leak, messages);
    ASSERT_EQ(messages.size(), 1u);
    // The reason is the system's own words.
    const std::string expected = points().string() + ": warning: cannot write the point file (";
    EXPECT_EQ(formatMessage(messages[0]).rfind(expected, 0), 0u) << formatMessage(messages[0]);

    messages.clear();
    writePointFile(mapPath(), std::nullopt, messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(fs::exists(points() / "kept"));

    // A folder that does not exist.
    writePointFile((folder / "gone" / "room.map").string(), leak, messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].severity, MessageSeverity::Warning);
    EXPECT_NE(messages[0].text.find("cannot write the point file"), std::string::npos);
}

} // namespace
