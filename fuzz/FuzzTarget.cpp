// One libFuzzer target: FUZZ_TARGET names the reader (tga, font, spline, wav, map, wad) it feeds.
#include "Feed.h"

#include <cstdio>
#include <cstdlib>

namespace {

Feed targetFeed() {
    static const FeedTarget* const target = findFeedTarget(FUZZ_TARGET);
    if (target == nullptr) {
        std::fprintf(stderr, "no fuzz target named %s\n", FUZZ_TARGET);
        std::abort();
    }
    return target->feed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    targetFeed()(bytes, size);
    return 0;
}
