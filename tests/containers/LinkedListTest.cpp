#include "containers/LinkedList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A list item that knows who it is (tag) and reports its destruction to a counter.
struct Item {
    int key = 0;
    int tag = 0;
    int* alive = nullptr;

    Item(int key, int tag, int* alive) : key(key), tag(tag), alive(alive) { ++*alive; }
    ~Item() { --*alive; }

    int compare(const Item& other) const { return key < other.key ? 0 : (key > other.key ? 1 : 2); }
};

// The tags that find(1) … find(count) return, 0 where find gives null.
std::vector<int> tagsByKey(const LinkedList<Item>& list, int count) {
    std::vector<int> tags;
    for (int key = 1; key <= count; ++key) {
        const Item* item = list.find(key);
        tags.push_back(item ? item->tag : 0);
    }
    return tags;
}

TEST(LinkedList, EmptyListFindsNothingAndIgnoresRemoval) {
    int alive = 0;
    LinkedList<Item> list;
    EXPECT_EQ(list.find(1), nullptr);
    EXPECT_EQ(list.find(0), nullptr);
    list.removeKey(1);
    EXPECT_EQ(list.find(1), nullptr);
    EXPECT_EQ(alive, 0);
}

TEST(LinkedList, InsertKeepsKeyOrderWhateverTheInsertionOrder) {
    struct Case {
        const char* name;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"ascending", {1, 2, 3, 4}},
        {"descending", {4, 3, 2, 1}},
        {"3, 1, 2", {3, 1, 2}},
        {"interleaved", {2, 4, 1, 3}},
        {"single", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int alive = 0;
        LinkedList<Item> list;
        for (int key : c.keys) {
            // The tag is the key times ten, so find(k) must return the item tagged 10k.
            list.insert(new Item(key, key * 10, &alive));
        }
        std::vector<int> expected;
        for (int key = 1; key <= int(c.keys.size()); ++key) {
            expected.push_back(key * 10);
        }
        EXPECT_EQ(tagsByKey(list, int(c.keys.size())), expected);
        EXPECT_EQ(list.find(int(c.keys.size()) + 1), nullptr);
    }
}

TEST(LinkedList, EqualKeyGoesBeforeTheOldOne) {
    int alive = 0;
    LinkedList<Item> list;
    for (int key = 1; key <= 3; ++key) {
        list.insert(new Item(key, key, &alive));
    }
    list.insert(new Item(2, 20, &alive));
    EXPECT_EQ(list.find(2)->tag, 20);

    // Removing key 2 takes the newest (first in chain order); the old 2 and the 3 move down.
    Item* removed = list.find(2);
    list.removeKey(2);
    EXPECT_EQ(removed->key, 1);
    delete removed;
    EXPECT_EQ(list.find(2)->tag, 3);
    EXPECT_EQ(alive, 3);
}

TEST(LinkedList, RemoveKeyRenumbersTheItemsAfterIt) {
    struct Case {
        int count;
        int removed;
        // Tags found at keys 1 … count − 1 afterwards.
        std::vector<int> remaining;
    };
    const Case cases[] = {
        {4, 2, {1, 3, 4}}, {4, 1, {2, 3, 4}}, {4, 4, {1, 2, 3}},
        {1, 1, {}},        {3, 5, {1, 2, 3}}, // no such key: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "remove " << c.removed << " of " << c.count);
        int alive = 0;
        LinkedList<Item> list;
        for (int key = 1; key <= c.count; ++key) {
            list.insert(new Item(key, key, &alive));
        }
        Item* item = list.find(c.removed);
        list.removeKey(c.removed);
        EXPECT_EQ(tagsByKey(list, int(c.remaining.size())), c.remaining);
        EXPECT_EQ(list.find(int(c.remaining.size()) + 1), nullptr);
        if (item) {
            // The unlinked item is the caller's, still allocated, with its key decremented too.
            EXPECT_EQ(alive, c.count);
            EXPECT_EQ(item->key, c.removed - 1);
            delete item;
        }
        EXPECT_EQ(alive, int(c.remaining.size()));
    }
}

TEST(LinkedList, RemovingEveryItemFromTheFrontEmptiesTheList) {
    int alive = 0;
    LinkedList<Item> list;
    for (int key = 1; key <= 5; ++key) {
        list.insert(new Item(key, key, &alive));
    }
    for (int tag = 1; tag <= 5; ++tag) {
        Item* first = list.find(1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->tag, tag);
        list.removeKey(1);
        delete first;
    }
    EXPECT_EQ(list.find(1), nullptr);
    // The chain is whole again: new items go in as into a new list.
    list.insert(new Item(1, 7, &alive));
    EXPECT_EQ(list.find(1)->tag, 7);
    EXPECT_EQ(alive, 1);
}

TEST(LinkedList, DestroyingTheListDeletesOnlyTheItemsStillInIt) {
    int alive = 0;
    Item* kept = nullptr;
    {
        LinkedList<Item> list;
        for (int key = 1; key <= 4; ++key) {
            list.insert(new Item(key, key, &alive));
        }
        kept = list.find(3);
        list.removeKey(3);
        EXPECT_EQ(alive, 4);
    }
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(kept->tag, 3);
    delete kept;
    EXPECT_EQ(alive, 0);
}

TEST(LinkedList, SplineStyleKeysFromZero) {
    int alive = 0;
    LinkedList<Item> list;
    for (int key = 0; key < 3; ++key) {
        list.insert(new Item(key, key + 100, &alive));
    }
    EXPECT_EQ(list.find(0)->tag, 100);
    EXPECT_EQ(list.find(2)->tag, 102);
    Item* first = list.find(0);
    list.removeKey(0);
    delete first;
    EXPECT_EQ(list.find(0)->tag, 101);
    EXPECT_EQ(list.find(1)->tag, 102);
}

} // namespace

TEST(LinkedList, SwappedListsTradeTheirItemsAndKeepInserting) {
    int alive = 0;
    {
        LinkedList<Item> first;
        LinkedList<Item> second;
        first.insert(new Item(1, 10, &alive));
        first.insert(new Item(2, 20, &alive));
        second.insert(new Item(1, 30, &alive));
        first.swap(second);
        EXPECT_EQ(tagsByKey(first, 2), (std::vector<int>{30, 0}));
        EXPECT_EQ(tagsByKey(second, 2), (std::vector<int>{10, 20}));
        // Each chain still links to its own head: inserting in front and behind works on both.
        first.insert(new Item(0, 40, &alive));
        second.insert(new Item(3, 50, &alive));
        EXPECT_EQ(first.find(0)->tag, 40);
        EXPECT_EQ(tagsByKey(first, 2), (std::vector<int>{30, 0}));
        EXPECT_EQ(tagsByKey(second, 3), (std::vector<int>{10, 20, 50}));
        EXPECT_EQ(alive, 5);
    }
    // Each list frees the chain it ended up with, once.
    EXPECT_EQ(alive, 0);
}
