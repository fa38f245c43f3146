#include "storetree.h"

#include "smallblockpool.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

enum Side { Left, Right };

Side opposite(Side side)
{
    return side == Left ? Right : Left;
}

// The balance of a node whose `side` is the taller one.
int leaningTo(Side side)
{
    return side == Left ? +1 : -1;
}

StoreNode *&child(StoreNode *node, Side side)
{
    return side == Left ? node->left : node->right;
}

Side sideOf(const StoreNode *node)
{
    return node->parent->left == node ? Left : Right;
}

quint32 sizeOf(const StoreNode *node)
{
    return node ? node->size : 0;
}

// Three-way comparison in key order. Reads the bytes in place: neither array
// is detached or copied, and 0x00 bytes are ordinary bytes.
inline int compareKeys(const StoreNode *node, const char *b, int bSize)
{
    const int aSize = int(node->keySize);
    const int common = aSize < bSize ? aSize : bSize;
    const int bytes = std::memcmp(node->keyData(), b, size_t(common));
    return bytes != 0 ? bytes : aSize - bSize;
}

// Returns the bytes of a node whose key has `keySize` bytes.
size_t nodeBytes(size_t keySize)
{
    return std::max(sizeof(StoreNode), offsetof(StoreNode, keyBytes) + keySize);
}

// Returns a new leaf holding a copy of the `keySize` bytes at `keyData`; free
// it with deleteNode.
// Nodes come from the small-block pool, which packs them without the system
// allocator's header and rounding.
StoreNode *newNode(StoreNode *parent, const char *keyData, int keySize, spec::Value *value)
{
    void *memory = SmallBlockPool::shared().allocate(nodeBytes(size_t(keySize)));
    auto *node = new (memory) StoreNode{parent, nullptr, nullptr, value, 1, quint32(keySize), 0, {}};
    std::memcpy(node->keyBytes, keyData, size_t(keySize));
    return node;
}

void deleteNode(StoreNode *node)
{
    SmallBlockPool::shared().release(node, nodeBytes(node->keySize));
}

// Bumped by every change of the shape of any tree, so that a remembered
// selection is never trusted after a change, whichever thread made it.
std::atomic<quint64> treeGeneration{0};

quint64 bumpGeneration()
{
    return treeGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The last node selected by rank on this thread. Valid only while
// `generation` is current and for the tree whose root was `root`.
struct LastSelection
{
    const StoreNode *root = nullptr;
    const StoreNode *node = nullptr;
    quint32 rank = 0;
    quint64 generation = 0;
};
thread_local LastSelection lastSelection;

void rememberSelection(const StoreNode *root, const StoreNode *node, quint32 rank,
                       quint64 generation)
{
    lastSelection = LastSelection{root, node, rank, generation};
}

const StoreNode *leftmost(const StoreNode *node)
{
    while (node->left)
        node = node->left;
    return node;
}

// Returns the in-order successor of `node`, or null after the last node.
const StoreNode *successor(const StoreNode *node)
{
    if (node->right)
        return leftmost(node->right);
    while (node->parent && node->parent->right == node)
        node = node->parent;
    return node->parent;
}

const StoreNode *descendToRank(const StoreNode *node, quint32 rank)
{
    for (;;) {
        const quint32 leftSize = sizeOf(node->left);
        if (rank == leftSize)
            return node;
        if (rank < leftSize) {
            node = node->left;
        } else {
            rank -= leftSize + 1;
            node = node->right;
        }
    }
}

// Returns the node at `rank`, or null when the rank is not below the number
// of entries. A walk over consecutive ranks steps to the successor of the
// node selected last instead of descending again.
const StoreNode *selectNode(const StoreNode *root, quint32 rank)
{
    Q_ASSERT_X(rank < storeCount(root), "selectNode", "rank not below the number of entries");
    if (rank >= storeCount(root))
        return nullptr;
    const quint64 generation = treeGeneration.load(std::memory_order_relaxed);
    LastSelection &last = lastSelection;
    if (last.root == root && last.generation == generation) {
        if (rank == last.rank)
            return last.node;
        if (rank == last.rank + 1) {
            last.node = successor(last.node);
            last.rank = rank;
            return last.node;
        }
    }
    const StoreNode *node = descendToRank(root, rank);
    rememberSelection(root, node, rank, generation);
    return node;
}

// Returns the first entry whose key is not less than `key` (greater than it
// when `orEqual` is set), or a null node when there is none; its rank is the
// number of keys less than (not greater than) `key`.
StorePosition seek(const StoreNode *root, const QByteArray &key, bool orEqual)
{
    const char *keyData = key.constData();
    const int keySize = key.size();
    const StoreNode *found = nullptr;
    quint32 before = 0;
    const StoreNode *node = root;
    while (node) {
        const int order = compareKeys(node, keyData, keySize);
        if (order < 0 || (orEqual && order == 0)) {
            before += sizeOf(node->left) + 1;
            node = node->right;
        } else {
            found = node;
            node = node->left;
        }
    }
    return {found, before};
}

// Links `replacement` where `parent` (null: the root) held `old`.
void replaceChild(StoreNode *&root, StoreNode *parent, const StoreNode *old,
                  StoreNode *replacement)
{
    if (!parent)
        root = replacement;
    else if (parent->left == old)
        parent->left = replacement;
    else
        parent->right = replacement;
}

// Lifts the child of `node` on side `up` into the place of `node`, which
// becomes that child's child on the other side. Balances follow the new
// heights, computed from the true height differences before the rotation
// (so `node` may hold +2 or -2 on entry); the lifted node takes over the
// subtree size and `node` recomputes its own. Returns the lifted node.
StoreNode *rotate(StoreNode *&root, StoreNode *node, Side up)
{
    const Side down = opposite(up);
    StoreNode *lifted = child(node, up);
    StoreNode *inner = child(lifted, down);

    child(node, up) = inner;
    if (inner)
        inner->parent = node;
    child(lifted, down) = node;
    lifted->parent = node->parent;
    replaceChild(root, node->parent, node, lifted);
    node->parent = lifted;

    lifted->size = node->size;
    node->size = sizeOf(node->left) + sizeOf(node->right) + 1;

    // In the frame where `up` is the left side, a right rotation gives
    // node' = node - 1 - max(lifted, 0) and lifted' = lifted - 1 + min(node', 0).
    const int sign = leaningTo(up);
    const int nodeBalance = sign * node->balance - 1 - std::max(sign * lifted->balance, 0);
    const int liftedBalance = sign * lifted->balance - 1 + std::min(nodeBalance, 0);
    node->balance = qint8(sign * nodeBalance);
    lifted->balance = qint8(sign * liftedBalance);
    return lifted;
}

// Restores the balances above `grown`, a subtree one level taller than before.
void rebalanceAfterInsert(StoreNode *&root, StoreNode *grown)
{
    for (StoreNode *parent = grown->parent; parent; grown = parent, parent = parent->parent) {
        const Side side = sideOf(grown);
        const int toward = leaningTo(side);
        if (parent->balance == -toward) {
            parent->balance = 0;
            return;
        }
        if (parent->balance == 0) {
            parent->balance = qint8(toward);
            continue;
        }
        // The rotations read the true height difference, two for now.
        parent->balance = qint8(2 * toward);
        if (grown->balance == -toward)
            rotate(root, grown, opposite(side));
        rotate(root, parent, side);
        return;
    }
}

// Restores the balances from `node` upward, its `shortened` side being one
// level lower than before.
void rebalanceAfterErase(StoreNode *&root, StoreNode *node, Side shortened)
{
    for (;;) {
        const int toward = leaningTo(shortened);
        if (node->balance == 0) {
            node->balance = qint8(-toward);
            return;
        }
        if (node->balance == toward) {
            node->balance = 0;
        } else {
            const Side taller = opposite(shortened);
            StoreNode *tallerChild = child(node, taller);
            const int childBalance = tallerChild->balance;
            node->balance = qint8(-2 * toward); // the true height difference
            if (childBalance == toward)
                rotate(root, tallerChild, shortened);
            node = rotate(root, node, taller);
            if (childBalance == 0)
                return;
        }
        // The subtree at `node` lost one level of height.
        if (!node->parent)
            return;
        shortened = sideOf(node);
        node = node->parent;
    }
}

// Where a removal leaves a subtree one level lower: the node whose `side`
// may have shortened; null when the removed node was a root with at most one
// child, which leaves nothing to rebalance.
struct Shortening
{
    StoreNode *node;
    Side side;
};

// Takes `doomed` out of the tree, its in-order predecessor taking its place
// when it has two children. Sizes above the returned node are still those
// from before.
Shortening unlink(StoreNode *&root, StoreNode *doomed)
{
    StoreNode *parent = doomed->parent;
    if (!doomed->left || !doomed->right) {
        StoreNode *only = doomed->left ? doomed->left : doomed->right;
        if (only)
            only->parent = parent;
        const Shortening shortening{parent, parent ? sideOf(doomed) : Left};
        replaceChild(root, parent, doomed, only);
        return shortening;
    }

    StoreNode *predecessor = doomed->left;
    while (predecessor->right)
        predecessor = predecessor->right;
    Shortening shortening{predecessor, Left};
    if (predecessor != doomed->left) {
        // The predecessor's left child takes the predecessor's old place.
        shortening = Shortening{predecessor->parent, Right};
        predecessor->parent->right = predecessor->left;
        if (predecessor->left)
            predecessor->left->parent = predecessor->parent;
        predecessor->left = doomed->left;
        doomed->left->parent = predecessor;
    }
    predecessor->right = doomed->right;
    doomed->right->parent = predecessor;
    predecessor->parent = parent;
    predecessor->balance = doomed->balance;
    predecessor->size = doomed->size;
    replaceChild(root, parent, doomed, predecessor);
    return shortening;
}

// Returns the node whose key equals the `keySize` bytes at `keyData`, or
// null with `parent` and `side` set to where a node of that key belongs.
StoreNode *descend(StoreNode *root, const char *keyData, int keySize, StoreNode **parent, Side *side)
{
    *parent = nullptr;
    *side = Left;
    for (StoreNode *node = root; node; node = child(node, *side)) {
        const int order = compareKeys(node, keyData, keySize);
        if (order == 0)
            return node;
        *parent = node;
        *side = order < 0 ? Right : Left;
    }
    return nullptr;
}

// Links the unlinked leaf `added` as the `side` child of `parent` (null: as
// the root) and restores sizes and balances above it.
void linkLeaf(StoreNode *&root, StoreNode *parent, Side side, StoreNode *added)
{
    bumpGeneration();
    added->parent = parent;
    if (!parent) {
        root = added;
        return;
    }
    child(parent, side) = added;
    for (StoreNode *above = parent; above; above = above->parent)
        ++above->size;
    rebalanceAfterInsert(root, added);
}

// Returns true iff a node was added; an equal key takes the new value
// instead, and `replaced` the value it held.
bool insertOrAssign(StoreNode *&root, const QByteArray &key, spec::Value *value, spec::Value **replaced = nullptr)
{
    StoreNode *parent;
    Side side;
    if (StoreNode *equal = descend(root, key.constData(), key.size(), &parent, &side)) {
        if (replaced)
            *replaced = equal->value;
        equal->value = value;
        return false;
    }
    linkLeaf(root, parent, side, newNode(parent, key.constData(), key.size(), value));
    return true;
}

// Links the next `count` nodes of the sorted list at `cursor` (linked by
// `right`) as a subtree whose height differs from that of any subtree built
// the same way of one more or one less node by at most one; returns its root,
// sets `height` and moves `cursor` past them.
StoreNode *buildFromList(StoreNode *&cursor, size_t count, int *height)
{
    if (count == 0) {
        *height = 0;
        return nullptr;
    }
    int leftHeight;
    int rightHeight;
    StoreNode *left = buildFromList(cursor, count / 2, &leftHeight);
    StoreNode *node = cursor;
    cursor = cursor->right;
    node->left = left;
    if (left)
        left->parent = node;
    node->right = buildFromList(cursor, count - count / 2 - 1, &rightHeight);
    if (node->right)
        node->right->parent = node;
    node->parent = nullptr;
    node->size = quint32(count);
    node->balance = qint8(leftHeight - rightHeight);
    *height = std::max(leftHeight, rightHeight) + 1;
    return node;
}

void freeSubtree(StoreNode *node)
{
    if (!node)
        return;
    freeSubtree(node->left);
    freeSubtree(node->right);
    deleteNode(node);
}

} // namespace

bool StoreNode::keyStartsWith(const QByteArray &prefix) const
{
    return keySize >= quint32(prefix.size()) && std::memcmp(keyBytes, prefix.constData(), size_t(prefix.size())) == 0;
}

const StoreNode *storeFind(const StoreNode *root, const QByteArray &key)
{
    const char *keyData = key.constData();
    const int keySize = key.size();
    const StoreNode *node = root;
    while (node) {
        const int order = compareKeys(node, keyData, keySize);
        // Written as branches: a conditional move would make each load wait
        // for the comparison before, where a predicted branch lets the next
        // node's load start early, which nearly halves a miss in a large tree.
        if (order < 0)
            node = node->right;
        else if (order > 0)
            node = node->left;
        else
            return node;
    }
    return nullptr;
}

quint32 storeLowerBound(const StoreNode *root, const QByteArray &key)
{
    return seek(root, key, false).rank;
}

quint32 storeUpperBound(const StoreNode *root, const QByteArray &key)
{
    return seek(root, key, true).rank;
}

StorePosition storeSeek(const StoreNode *root, const QByteArray &key)
{
    return seek(root, key, false);
}

QByteArray storeKeyAt(const StoreNode *root, quint32 rank)
{
    const StoreNode *node = selectNode(root, rank);
    return node ? node->key() : QByteArray();
}

spec::Value *storeValueAt(const StoreNode *root, quint32 rank)
{
    const StoreNode *node = selectNode(root, rank);
    return node ? node->value : nullptr;
}

void storeInsert(StoreNode *&root, const QByteArray &key, spec::Value *value)
{
    const bool added = insertOrAssign(root, key, value);
    Q_ASSERT_X(added, "storeInsert", "key already present");
    Q_UNUSED(added);
}

spec::Value *storeAssign(StoreNode *&root, const QByteArray &key, spec::Value *value)
{
    spec::Value *replaced = nullptr;
    insertOrAssign(root, key, value, &replaced);
    return replaced;
}

StoreNode *storeNewNode(const char *keyData, int keySize, spec::Value *value)
{
    return newNode(nullptr, keyData, keySize, value);
}

void storeFreeNode(StoreNode *node)
{
    deleteNode(node);
}

spec::Value *storeLink(StoreNode *&root, StoreNode *node)
{
    StoreNode *parent;
    Side side;
    if (StoreNode *equal = descend(root, node->keyData(), int(node->keySize), &parent, &side)) {
        spec::Value *replaced = equal->value;
        equal->value = node->value;
        deleteNode(node);
        return replaced;
    }
    linkLeaf(root, parent, side, node);
    return nullptr;
}

bool storeKeyLess(const StoreNode *a, const StoreNode *b)
{
    return compareKeys(a, b->keyData(), int(b->keySize)) < 0;
}

void storeBuild(StoreNode *&root, StoreNode *first, size_t count)
{
    Q_ASSERT_X(!root, "storeBuild", "the tree is not empty");
    bumpGeneration();
    int height;
    root = buildFromList(first, count, &height);
}

void storeEraseAt(StoreNode *&root, quint32 rank)
{
    StoreNode *doomed = const_cast<StoreNode *>(selectNode(root, rank));
    if (!doomed)
        return;
    // The successor stays the same node and takes over the rank, so a walk
    // that erases rank after rank keeps its place.
    const StoreNode *next = successor(doomed);
    const quint64 generation = bumpGeneration();

    const Shortening shortening = unlink(root, doomed);
    deleteNode(doomed);
    if (shortening.node) {
        for (StoreNode *above = shortening.node; above; above = above->parent)
            --above->size;
        rebalanceAfterErase(root, shortening.node, shortening.side);
    }
    if (next)
        rememberSelection(root, next, rank, generation);
}

StorePosition storeFirst(const StoreNode *root)
{
    return StorePosition{root ? leftmost(root) : nullptr, 0};
}

StorePosition storeNext(StorePosition position)
{
    Q_ASSERT_X(position.node, "storeNext", "past the last entry");
    if (!position.node)
        return position;
    return StorePosition{successor(position.node), position.rank + 1};
}

void freeStoreTree(StoreNode *&root)
{
    if (!root)
        return;
    bumpGeneration();
    freeSubtree(root);
    root = nullptr;
}
