// forEach: one walk along the chain that must see exactly what find(1) … find(count) sees, in the
// same order, also when the visit removes the item it is given, as the decal drawer does.
#include "containers/LinkedList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item {
    int key = 0;
    int tag = 0;
    int* alive = nullptr;

    Item(int key, int tag, int* alive) : key(key), tag(tag), alive(alive) { ++*alive; }
    ~Item() { --*alive; }

    int compare(const Item& other) const { return key < other.key ? 0 : (key > other.key ? 1 : 2); }
};

std::vector<int> walkedTags(const LinkedList<Item>& list) {
    std::vector<int> tags;
    list.forEach([&](const Item& item) { tags.push_back(item.tag); });
    return tags;
}

std::vector<int> foundTags(const LinkedList<Item>& list, int count) {
    std::vector<int> tags;
    for (int key = 1; key <= count; ++key) {
        if (const Item* item = list.find(key)) {
            tags.push_back(item->tag);
        }
    }
    return tags;
}

TEST(ListWalk, AnEmptyListVisitsNothing) {
    LinkedList<Item> list;
    int visits = 0;
    list.forEach([&](Item&) { ++visits; });
    EXPECT_EQ(visits, 0);
}

TEST(ListWalk, VisitsWhatFindReturnsKeyByKeyInTheSameOrder) {
    const std::vector<std::vector<int>> insertionOrders = {
        {1}, {1, 2, 3, 4}, {4, 3, 2, 1}, {3, 1, 2}, {2, 5, 1, 4, 3}};
    for (const auto& keys : insertionOrders) {
        int alive = 0;
        LinkedList<Item> list;
        for (const int key : keys) {
            list.insert(new Item(key, key * 10, &alive));
        }
        EXPECT_EQ(walkedTags(list), foundTags(list, int(keys.size())));
    }
}

TEST(ListWalk, AmongEqualKeysTheNewestComesFirstAsInTheChain) {
    int alive = 0;
    LinkedList<Item> list;
    list.insert(new Item(1, 1, &alive));
    list.insert(new Item(2, 2, &alive));
    list.insert(new Item(2, 20, &alive));
    EXPECT_EQ(walkedTags(list), (std::vector<int>{1, 20, 2}));
}

TEST(ListWalk, AFalseVisitStopsTheWalk) {
    int alive = 0;
    LinkedList<Item> list;
    for (int key = 1; key <= 5; ++key) {
        list.insert(new Item(key, key, &alive));
    }
    std::vector<int> tags;
    list.forEach([&](const Item& item) {
        tags.push_back(item.tag);
        return item.key < 3;
    });
    EXPECT_EQ(tags, (std::vector<int>{1, 2, 3}));
}

// The decal drawer's ageing, once with find by key and once with the walk: every item is seen
// once, the ones whose count runs out are removed (renumbering the rest) and deleted, and the
// two ways leave the same items with the same keys.
TEST(ListWalk, RemovingTheVisitedItemMatchesTheKeyByKeyLoop) {
    const std::vector<int> lives = {1, 3, 1, 1, 2, 1, 4};
    struct Result {
        std::vector<int> seen;
        std::vector<int> keysLeft;
        std::vector<int> tagsLeft;
        int count = 0;
        int alive = 0;
    };
    const auto fill = [&](LinkedList<Item>& list, int& alive) {
        for (int i = 0; i < int(lives.size()); ++i) {
            // The tag is the life left, plus ten times the original position.
            list.insert(new Item(i + 1, lives[i] + 10 * (i + 1), &alive));
        }
    };
    const auto survivors = [](const LinkedList<Item>& list, Result& result) {
        list.forEach([&](const Item& item) {
            result.keysLeft.push_back(item.key);
            result.tagsLeft.push_back(item.tag);
        });
    };

    Result byKey;
    {
        LinkedList<Item> list;
        fill(list, byKey.alive);
        byKey.count = int(lives.size());
        int key = 1;
        while (key <= byKey.count) {
            Item* item = list.find(key);
            byKey.seen.push_back(item->tag / 10);
            if (--item->tag % 10 > 0) {
                ++key;
                continue;
            }
            list.removeKey(key);
            delete item;
            byKey.count -= 1;
        }
        survivors(list, byKey);
    }

    Result walked;
    {
        LinkedList<Item> list;
        fill(list, walked.alive);
        walked.count = int(lives.size());
        list.forEach([&](Item& item) {
            if (item.key > walked.count) {
                return false;
            }
            walked.seen.push_back(item.tag / 10);
            if (--item.tag % 10 > 0) {
                return true;
            }
            Item* removed = &item;
            list.removeKey(item.key);
            delete removed;
            walked.count -= 1;
            return true;
        });
        survivors(list, walked);
        EXPECT_EQ(walked.alive, walked.count);
    }

    EXPECT_EQ(walked.seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(walked.seen, byKey.seen);
    EXPECT_EQ(walked.keysLeft, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(walked.keysLeft, byKey.keysLeft);
    EXPECT_EQ(walked.tagsLeft, byKey.tagsLeft);
    EXPECT_EQ(walked.count, byKey.count);
}

} // namespace
