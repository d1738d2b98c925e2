/*
 * Finds a feed by its target's name in one table, comparing exactly and with case; a feed not
 * listed there cannot be found.
 */
#include "Feed.h"

#include <cstring>

namespace {

const FeedTarget FEED_TARGETS[] = {
    {"tga", feedTga}, {"font", feedFont}, {"spline", feedSpline},
    {"wav", feedWav}, {"map", feedMap},   {"wad", feedWad},
};

} // namespace

const FeedTarget* findFeedTarget(const char* name) {
    for (const FeedTarget& target : FEED_TARGETS) {
        if (std::strcmp(target.name, name) == 0) {
            return &target;
        }
    }
    return nullptr;
}
