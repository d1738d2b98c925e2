#include "files/FileWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A folder of its own for each test, removed afterwards. The watch is given the moments it looks
// at, so nothing here waits.
class FileWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("sandrel-watch-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path write(const std::string& name, const std::string& text) const {
        const fs::path file = folder / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    FileWatch watching(const std::vector<fs::path>& files) const {
        std::vector<FileStamp> stamps;
        for (const fs::path& file : files) {
            stamps.push_back(stampOf(file));
        }
        FileWatch watch;
        watch.watch(files, stamps);
        return watch;
    }

    fs::path folder;
    const FileWatch::Clock::time_point start = FileWatch::Clock::now();
};

TEST_F(FileWatchTest, UnchangedFilesStayStill) {
    FileWatch watch = watching({write("a.map", "one"), folder / "missing.wad"});
    for (const auto at : {0ms, 100ms, 1000ms}) {
        watch.look(start + at);
    }
    EXPECT_EQ(watch.changes(), 0);
    EXPECT_TRUE(watch.still(start));
}

TEST_F(FileWatchTest, AChangeIsStillOnlyAfterTheStillTimeWithoutAnother) {
    const fs::path level = write("a.map", "one");
    FileWatch watch = watching({level});
    write("a.map", "three");
    watch.look(start);
    EXPECT_EQ(watch.changes(), 1);
    EXPECT_FALSE(watch.still(start + FILE_STILL_TIME - 1ms));
    EXPECT_TRUE(watch.still(start + FILE_STILL_TIME));
    // A second write before that: the still time counts from the look that saw it.
    write("a.map", "three more");
    watch.look(start + 100ms);
    EXPECT_EQ(watch.changes(), 2);
    EXPECT_FALSE(watch.still(start + FILE_STILL_TIME));
    EXPECT_TRUE(watch.still(start + 100ms + FILE_STILL_TIME));
    // Looked at again with nothing new: no change is counted twice.
    watch.look(start + 200ms);
    EXPECT_EQ(watch.changes(), 2);
}

TEST_F(FileWatchTest, LooksCloserThanThePollIntervalDoNotLook) {
    const fs::path level = write("a.map", "one");
    FileWatch watch = watching({level});
    watch.look(start);
    write("a.map", "three");
    watch.look(start + FILE_POLL_INTERVAL - 1ms);
    EXPECT_EQ(watch.changes(), 0);
    watch.look(start + FILE_POLL_INTERVAL);
    EXPECT_EQ(watch.changes(), 1);
}

TEST_F(FileWatchTest, ATimeOrAFileGoneAndBackIsAChange) {
    const fs::path level = write("a.map", "same");
    const fs::path wad = write("b.wad", "same");
    FileWatch watch = watching({level, wad});
    // Same size, another time: an editor that saves what it loaded.
    fs::last_write_time(level, fs::last_write_time(level) + 2s);
    watch.look(start);
    EXPECT_EQ(watch.changes(), 1);
    // Written elsewhere and renamed over it: gone at one look, back at the next.
    const fs::path written = write("b.wad.tmp", "same");
    fs::remove(wad);
    watch.look(start + 100ms);
    EXPECT_EQ(watch.changes(), 2);
    fs::rename(written, wad);
    watch.look(start + 200ms);
    EXPECT_EQ(watch.changes(), 3);
}

TEST_F(FileWatchTest, WatchingAgainKeepsWhatWasSeenOfTheFilesAlreadyWatched) {
    const fs::path level = write("a.map", "one");
    FileWatch watch = watching({level});
    write("a.map", "three");
    const fs::path image = write("c.tga", "image");
    // The new file's stamp is older than the file: it counts as changed too.
    watch.watch({level, image}, {FileStamp{}, FileStamp{}});
    watch.look(start);
    EXPECT_EQ(watch.changes(), 1);
    EXPECT_EQ(watch.files(), (std::vector<fs::path>{level, image}));
    // A new file without a stamp starts from how it is.
    watch.watch({level, image, write("d.tga", "x")}, {});
    watch.look(start + 100ms);
    EXPECT_EQ(watch.changes(), 1);
}

TEST_F(FileWatchTest, TheNewestWriteIsAmongTheFilesThatExist) {
    const fs::path level = write("a.map", "one");
    const fs::path wad = write("b.wad", "two");
    const auto written = fs::last_write_time(level);
    fs::last_write_time(wad, written - 10s);
    EXPECT_EQ(watching({level, wad, folder / "missing.tga"}).newestWrite(), written);
    EXPECT_EQ(watching({folder / "missing.tga"}).newestWrite(), fs::file_time_type::min());
}

} // namespace
