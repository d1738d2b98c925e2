// fuzz_replay: feeds saved inputs to a reader the way its fuzz target does, so that every input
// that ever failed, and every seed, keeps being checked by the normal test suite.
//
//     fuzz_replay <target> <directory or file>...
//
// target is tga, font, spline, wav or map. Every regular file of each directory is fed in name
// order; a directory that does not exist holds nothing (a target may have no regression yet). Fails
// when a feed aborts or crashes, and when no input was found at all.
#include "Feed.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputsIn(const fs::path& path) {
    std::vector<fs::path> inputs;
    std::error_code failure;
    if (fs::is_regular_file(path, failure)) {
        inputs.push_back(path);
    } else if (fs::is_directory(path, failure)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(path, failure)) {
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
                inputs.push_back(entry.path());
            }
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

bool feedFile(Feed feed, const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    if (file.bad()) {
        std::fprintf(stderr, "fuzz_replay: cannot read %s\n", path.c_str());
        return false;
    }
    // A fuzz target never gets a null pointer, even for an empty input.
    const std::uint8_t none = 0;
    std::fprintf(stderr, "fuzz_replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
    feed(bytes.empty() ? &none : bytes.data(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <directory or file>...\n");
        return 2;
    }
    const FeedTarget* const target = findFeedTarget(argv[1]);
    if (target == nullptr) {
        std::fprintf(stderr, "fuzz_replay: no fuzz target named %s\n", argv[1]);
        return 2;
    }
    int fed = 0;
    for (int i = 2; i < argc; ++i) {
        for (const fs::path& input : inputsIn(argv[i])) {
            if (!feedFile(target->feed, input)) {
                return 1;
            }
            fed += 1;
        }
    }
    if (fed == 0) {
        std::fprintf(stderr, "fuzz_replay: no input for %s\n", target->name);
        return 1;
    }
    std::printf("fuzz_replay: %d inputs fed to %s\n", fed, target->name);
    return 0;
}
