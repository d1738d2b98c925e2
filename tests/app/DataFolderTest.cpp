// Which folder beside the executable holds the program's data: the executable's own (an unzipped
// package) or its run/ subfolder (the build tree), the first that has any of its files.
#include "app/DataFolder.h"
#include "ShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(DataFolder, IsTheFirstOfTheExecutablesFolderAndItsRunFolderThatHoldsTheData) {
    struct Case {
        const char* name;
        // Files made below the executable's folder, "-" for a folder of that name.
        std::vector<std::string> files;
        // The data folder below the executable's folder ("" for that folder itself), or none.
        const char* expected;
    };
    const Case cases[] = {
        {"the package layout", {"floor.tga", "gunshot.wav"}, ""},
        {"the build tree", {"sandrel-headless", "run/roman.glf", "run/default.spn"}, "run"},
        {"both: the executable's own first", {"gunshot.wav", "run/floor.tga"}, ""},
        {"any one file will do", {"run/default.spn"}, "run"},
        {"none of the program's files",
         {"run/rooms.map", "run/other.spn", "run-assets/x"},
         nullptr},
        {"a folder named like a data file", {"-run/floor.tga", "-roman.glf"}, nullptr},
        {"nothing at all", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory directory;
        const fs::path bin = directory.path() / "bin";
        fs::create_directories(bin / "run");
        for (const std::string& file : c.files) {
            if (file[0] == '-') {
                fs::create_directories(bin / file.substr(1));
                continue;
            }
            fs::create_directories((bin / file).parent_path());
            directory.write("bin/" + file, "data");
        }
        const fs::path found = findDataFolder(bin.string());
        if (c.expected == nullptr) {
            EXPECT_TRUE(found.empty()) << found;
        } else {
            EXPECT_EQ(found, *c.expected == '\0' ? bin : bin / c.expected);
        }
    }
    EXPECT_TRUE(findDataFolder("").empty()) << "a platform without an executable's folder";
}

} // namespace
