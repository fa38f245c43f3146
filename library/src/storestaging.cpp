#include "storestaging.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace {

// The bucket of a staged node: 0 for the empty key, 1 + its first byte.
size_t bucketOf(const StoreNode *node)
{
    return node->keySize() == 0 ? 0 : 1 + size_t(quint8(node->keyData()[0]));
}

// Sorts a bucket's list (`left` the previous node, `right` the next) stably
// by key, moving each node back as far as it belongs, until the nodes passed
// on the way back exceed `stepsLeft`. Returns true iff the list is sorted
// then. Linear when every node stands only a few places from its own, as in
// a load.
bool insertionSort(StoreNode *&head, StoreNode *&tail, size_t stepsLeft)
{
    for (StoreNode *node = head ? head->right : nullptr; node;) {
        StoreNode *next = node->right;
        StoreNode *place = node->left;
        if (storeKeyLess(node, place)) {
            place->right = next;
            if (next)
                next->left = place;
            else
                tail = place;
            size_t steps = 1;
            for (; place->left && storeKeyLess(node, place->left); ++steps)
                place = place->left;
            node->left = place->left;
            node->right = place;
            if (place->left)
                place->left->right = node;
            else
                head = node;
            place->left = node;
            if (steps > stepsLeft)
                return false;
            stepsLeft -= steps;
        }
        node = next;
    }
    return true;
}

// Sorts a bucket's list stably by key: by moving nodes back while that stays
// cheap, else by a merge sort; and should the merge sort find no memory, by
// moving nodes back after all, which needs none.
void sortBucket(StoreNode *&head, StoreNode *&tail, size_t count)
{
    if (insertionSort(head, tail, 8 * count))
        return;
    try {
        std::vector<StoreNode *> nodes;
        nodes.reserve(count);
        for (StoreNode *node = head; node; node = node->right)
            nodes.push_back(node);
        std::stable_sort(nodes.begin(), nodes.end(), storeKeyLess);
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i]->left = i > 0 ? nodes[i - 1] : nullptr;
            nodes[i]->right = i + 1 < nodes.size() ? nodes[i + 1] : nullptr;
        }
        head = nodes.front();
        tail = nodes.back();
    } catch (const std::bad_alloc &) {
        insertionSort(head, tail, SIZE_MAX);
    }
}

// Of adjacent nodes under equal keys in a sorted list, keeps the first with
// the value of the last, as the last assign would, freeing the others and
// dropping their values. Returns the nodes left.
size_t mergeEqualKeys(StoreNode *head, StoreNode *&tail, const std::function<void(spec::Value *)> &dropped)
{
    size_t count = 0;
    for (StoreNode *node = head; node; node = node->right) {
        ++count;
        while (node->right && !storeKeyLess(node, node->right)) {
            StoreNode *later = node->right;
            dropped(node->value);
            node->value = later->value;
            node->right = later->right;
            if (node->right)
                node->right->left = node;
            storeFreeNode(later);
        }
        if (!node->right)
            tail = node;
    }
    return count;
}

// Returns the staged nodes as one list linked by `right`, and empties
// `staging`; `count` is set to their number. When `sorted`, the list is in
// key order with no key twice (see mergeEqualKeys), otherwise chains kept
// in the order staged stay so.
StoreNode *takeStaged(StoreStaging &staging, bool sorted, const std::function<void(spec::Value *)> &dropped,
                      size_t *count)
{
    StoreNode *first = nullptr;
    StoreNode *last = nullptr;
    *count = 0;
    for (size_t b = 0; b < StoreStaging::bucketCount; ++b) {
        StoreNode *head = std::exchange(staging.heads[b], nullptr);
        StoreNode *tail = std::exchange(staging.tails[b], nullptr);
        size_t bucketCount = std::exchange(staging.counts[b], 0);
        const bool unsorted = std::exchange(staging.unsorted[b], false);
        if (!head)
            continue;
        if (sorted && unsorted) {
            sortBucket(head, tail, bucketCount);
            bucketCount = mergeEqualKeys(head, tail, dropped);
        }
        *count += bucketCount;
        if (last)
            last->right = head;
        else
            first = head;
        last = tail;
    }
    return first;
}

// Staging walks back at most this far to put a node in its place; a node
// that belongs further back leaves its chain to be sorted at the end.
constexpr size_t stepsBackWhenStaged = 16;

} // namespace

void storeStage(StoreStaging &staging, StoreNode *node, const std::function<void(spec::Value *)> &dropped)
{
    const size_t bucket = bucketOf(node);
    StoreNode *&tail = staging.tails[bucket];
    // The node goes right after `previous` (null: first).
    StoreNode *previous = tail;
    if (!staging.unsorted[bucket]) {
        size_t steps = 0;
        while (previous && storeKeyLess(node, previous) && steps < stepsBackWhenStaged) {
            previous = previous->left;
            ++steps;
        }
        if (previous && storeKeyLess(node, previous)) {
            staging.unsorted[bucket] = true;
            previous = tail;
        } else if (previous && !storeKeyLess(previous, node)) {
            dropped(previous->value);
            previous->value = node->value;
            storeFreeNode(node);
            return;
        }
    }
    StoreNode *next = previous ? previous->right : staging.heads[bucket];
    node->left = previous;
    node->right = next;
    if (previous)
        previous->right = node;
    else
        staging.heads[bucket] = node;
    if (next)
        next->left = node;
    else
        tail = node;
    ++staging.counts[bucket];
}

void storeLinkStaged(StoreNode *&root, StoreStaging &staging, const std::function<void(spec::Value *)> &dropped)
{
    size_t count = 0;
    if (root) {
        for (StoreNode *node = takeStaged(staging, false, dropped, &count); node;) {
            StoreNode *next = node->right;
            node->left = node->right = nullptr;
            if (spec::Value *replaced = storeLink(root, node))
                dropped(replaced);
            node = next;
        }
        return;
    }
    StoreNode *first = takeStaged(staging, true, dropped, &count);
    storeBuild(root, first, count);
}

void storeDiscardStaged(StoreStaging &staging, const std::function<void(spec::Value *)> &dropped)
{
    size_t count = 0;
    for (StoreNode *node = takeStaged(staging, false, dropped, &count); node;) {
        StoreNode *next = node->right;
        dropped(node->value);
        storeFreeNode(node);
        node = next;
    }
}
