// LinkedList: the sorted, keyed list that holds every collection whose size changes at run time.
// A chain HeadNode → InternalNode… → TailNode kept in ascending key order. Every operation is a
// virtual call that a node passes along the chain, so no node asks what kind of node follows it.
//
// Item requirements: an int `key` and `int compare(const T& other) const` returning 0 when this
// key is smaller, 1 when it is larger and 2 when they are equal. The list owns the items it holds;
// removeKey hands an item back to the caller, who then owns it.
#pragma once

#include <type_traits>

// The compare result for an item of this key against one of otherKey.
inline int compareKeys(int key, int otherKey) {
    if (key < otherKey) {
        return 0;
    }
    return key > otherKey ? 1 : 2;
}

template <typename T> class ListNode {
public:
    ListNode() = default;
    // A node is one link of exactly one chain: a copy would share the successors and the item.
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;
    virtual ~ListNode() = default;
    // Returns the node the caller must store as its next.
    virtual ListNode* insert(T* item, ListNode* prevNode) = 0;
    virtual void decrementKeys() = 0;
    virtual void setPrev(ListNode* node) = 0;
    virtual void setNext(ListNode* node) = 0;
    virtual void deleteChain() = 0;
    virtual T* find(int key) = 0;
    virtual void removeKey(int key) = 0;
    // For walks along the chain: the node after this one (null after the tail), and the item
    // this node holds (null for the head and the tail).
    virtual ListNode* nextNode() const = 0;
    virtual T* itemHeld() const = 0;
};

template <typename T> class TailNode;

template <typename T> class InternalNode final : public ListNode<T> {
public:
    InternalNode(T* item, ListNode<T>* next, ListNode<T>* prev)
        : item(item), next(next), prev(prev) {}

    ListNode<T>* insert(T* newItem, ListNode<T>* prevNode) override {
        if (item->compare(*newItem) == 0) {
            next = next->insert(newItem, this);
            return this;
        }
        // After all smaller keys, before any equal ones: among equal keys the newest comes first.
        auto* node = new InternalNode(newItem, this, prevNode);
        prevNode->setNext(node);
        prev = node;
        return node;
    }

    void decrementKeys() override {
        next->decrementKeys();
        item->key -= 1;
    }

    void setPrev(ListNode<T>* node) override { prev = node; }
    void setNext(ListNode<T>* node) override { next = node; }

    void deleteChain() override {
        next->deleteChain();
        delete item;
        delete this;
    }

    T* find(int key) override { return item->key == key ? item : next->find(key); }

    void removeKey(int key) override {
        if (item->key != key) {
            next->removeKey(key);
            return;
        }
        decrementKeys();
        next->setPrev(prev);
        prev->setNext(next);
        delete this;
    }

    ListNode<T>* nextNode() const override { return next; }
    T* itemHeld() const override { return item; }

private:
    T* item;
    ListNode<T>* next;
    ListNode<T>* prev;
};

template <typename T> class TailNode final : public ListNode<T> {
public:
    ListNode<T>* insert(T* item, ListNode<T>* prevNode) override {
        return new InternalNode<T>(item, this, prevNode);
    }
    void decrementKeys() override {}
    void setPrev(ListNode<T>*) override {}
    void setNext(ListNode<T>*) override {}
    void deleteChain() override { delete this; }
    T* find(int) override { return nullptr; }
    void removeKey(int) override {}
    ListNode<T>* nextNode() const override { return nullptr; }
    T* itemHeld() const override { return nullptr; }
};

template <typename T> class HeadNode final : public ListNode<T> {
public:
    HeadNode() : next(new TailNode<T>()) {}

    ListNode<T>* insert(T* item, ListNode<T>*) override {
        next = next->insert(item, this);
        return this;
    }
    void decrementKeys() override {}
    void setPrev(ListNode<T>*) override {}
    void setNext(ListNode<T>* node) override { next = node; }
    void deleteChain() override {
        next->deleteChain();
        delete this;
    }
    T* find(int key) override { return next->find(key); }
    void removeKey(int key) override { next->removeKey(key); }
    ListNode<T>* nextNode() const override { return next; }
    T* itemHeld() const override { return nullptr; }

private:
    // The chain frees itself node by node through deleteChain, which the list's destructor
    // calls, so no node deletes its successor in a destructor of its own.
    // cppcheck-suppress unsafeClassCanLeak
    ListNode<T>* next;
};

template <typename T> class LinkedList {
public:
    LinkedList() : head(new HeadNode<T>()) {}
    ~LinkedList() { head->deleteChain(); }
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    // The two lists trade their chains.
    void swap(LinkedList& other) noexcept {
        HeadNode<T>* own = head;
        head = other.head;
        other.head = own;
    }

    // The list owns the item from now on.
    void insert(T* item) { head->insert(item, head); }
    // The first item in chain order with that key, or null.
    T* find(int key) const { return head->find(key); }
    // Unlinks the first item with that key and renumbers the items after it; the item itself goes
    // back to the caller, with its key decremented too.
    void removeKey(int key) { head->removeKey(key); }

    // Visits every item once, in chain order, in one walk along the chain. While the keys are
    // the positions 1 … count that the list's users keep, these are the items find(1) …
    // find(count) would return, in that order, without a walk from the head for each key.
    // visit(item) returns nothing, or a bool that is false to stop the walk there. It may remove
    // the item it was given (removeKey with its key, which renumbers the items after it), but no
    // other item.
    template <typename Visit> void forEach(Visit&& visit) const {
        ListNode<T>* node = head->nextNode();
        while (T* item = node->itemHeld()) {
            // Taken before the visit, which may delete this node.
            ListNode<T>* next = node->nextNode();
            if constexpr (std::is_void_v<decltype(visit(*item))>) {
                visit(*item);
            } else if (!visit(*item)) {
                return;
            }
            node = next;
        }
    }

private:
    HeadNode<T>* head;
};
