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

// Returns the side of `parent` that links `node`.
Side sideOf(const StoreNode *parent, const StoreNode *node)
{
    return parent->left == node ? Left : Right;
}

quint32 sizeOf(const StoreNode *node)
{
    return node ? node->size : 0;
}

// Three-way comparison in key order. Reads the bytes in place: neither array
// is detached or copied, and 0x00 bytes are ordinary bytes.
inline int compareKeys(const StoreNode *node, const char *b, int bSize)
{
    const int aSize = int(node->keySize());
    const int common = aSize < bSize ? aSize : bSize;
    const int bytes = std::memcmp(node->keyData(), b, size_t(common));
    return bytes != 0 ? bytes : aSize - bSize;
}

// Returns the bytes of a node whose key has `keySize` bytes.
size_t nodeBytes(size_t keySize)
{
    const size_t sizeInFront = keySize >= StoreNode::longKey ? sizeof(quint32) : 0;
    return std::max(sizeof(StoreNode), offsetof(StoreNode, keyBytes) + sizeInFront + keySize);
}

// Returns a new leaf holding a copy of the `keySize` bytes at `keyData`; free
// it with deleteNode.
// Nodes come from the small-block pool, which packs them without the system
// allocator's header and rounding.
StoreNode *newNode(const char *keyData, int keySize, spec::Value *value)
{
    void *memory = SmallBlockPool::shared().allocate(nodeBytes(size_t(keySize)));
    auto *node = new (memory) StoreNode{nullptr, nullptr, value, 1, 0, StoreNode::longKey, {}};
    char *bytes = node->keyBytes;
    if (quint32(keySize) < StoreNode::longKey) {
        node->shortKeySize = quint8(keySize);
    } else {
        const quint32 size = quint32(keySize);
        std::memcpy(bytes, &size, sizeof size);
        bytes += sizeof size;
    }
    std::memcpy(bytes, keyData, size_t(keySize));
    return node;
}

void deleteNode(StoreNode *node)
{
    SmallBlockPool::shared().release(node, nodeBytes(node->keySize()));
}

// More than the height of any tree of fewer than 2^32 entries: an AVL tree
// of height h holds at least Fibonacci(h + 2) - 1 nodes, so its height stays
// below 1.45 log2(n + 2), under 47.
constexpr int maxDepth = 64;

// The way from a root down to a node: nodes[0] is the root, nodes[depth - 1]
// the node, each one a child of the one before. Nodes hold no link to their
// parent (it would cost 8 bytes a node), so whatever climbs keeps the way.
struct Path
{
    StoreNode *nodes[maxDepth];
    int depth = 0;

    // The reading functions record ways through const nodes too; an erase
    // then changes the tree along the way its selection recorded.
    void push(const StoreNode *node)
    {
        Q_ASSERT_X(depth < maxDepth, "Path", "deeper than a balanced tree can be");
        nodes[depth++] = const_cast<StoreNode *>(node);
    }
    StoreNode *last() const { return nodes[depth - 1]; }
};

// Bumped by every change of the shape of any tree, so that a remembered way
// is never trusted after a change, whichever thread made it.
std::atomic<quint64> treeGeneration{0};

quint64 currentGeneration()
{
    return treeGeneration.load(std::memory_order_relaxed);
}

quint64 bumpGeneration()
{
    return treeGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The way to the node this thread reached last, by rank selection or by
// first, seek or next, and its rank. Valid only while `generation` is
// current, for the tree whose root was `root`, and while the way is not
// empty (it is after a step past the last entry or a seek that found none).
struct WalkMemory
{
    const StoreNode *root = nullptr;
    quint64 generation = 0;
    quint32 rank = 0;
    Path way{};

    bool holds(const StoreNode *treeRoot, quint64 current) const
    {
        return way.depth > 0 && root == treeRoot && generation == current;
    }
    void reset(const StoreNode *treeRoot, quint64 current, quint32 newRank)
    {
        root = treeRoot;
        generation = current;
        rank = newRank;
    }
};
thread_local WalkMemory walkMemory;

// Moves `way` on from its node to the in-order successor and returns it;
// returns null, the way left empty, after the last node. A walk over the
// whole tree this way descends each link once and climbs it once.
const StoreNode *stepForward(Path &way)
{
    const StoreNode *node = way.last();
    if (node->right) {
        node = node->right;
        way.push(node);
        while (node->left) {
            node = node->left;
            way.push(node);
        }
        return node;
    }
    while (--way.depth > 0) {
        const StoreNode *parent = way.last();
        if (parent->left == node)
            return parent;
        node = parent;
    }
    return nullptr;
}

// Returns the node at `rank` of the tree at `node`, with the way to it in `way`.
// REQUIRES: rank < storeCount(node).
const StoreNode *descendToRank(const StoreNode *node, quint32 rank, Path &way)
{
    way.depth = 0;
    for (;;) {
        way.push(node);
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

// Returns this thread's walk memory holding the way to the node at `rank`,
// or null when the rank is not below the number of entries. A walk over
// consecutive ranks steps along the remembered way to the successor instead
// of descending again.
Path *selectWay(const StoreNode *root, quint32 rank)
{
    Q_ASSERT_X(rank < storeCount(root), "selectWay", "rank not below the number of entries");
    if (rank >= storeCount(root))
        return nullptr;
    const quint64 generation = currentGeneration();
    WalkMemory &memory = walkMemory;
    if (memory.holds(root, generation)) {
        if (rank == memory.rank)
            return &memory.way;
        if (rank == memory.rank + 1) {
            memory.rank = rank;
            stepForward(memory.way);
            return &memory.way;
        }
    }
    memory.reset(root, generation, rank);
    descendToRank(root, rank, memory.way);
    return &memory.way;
}

// Returns the node at `rank`, or null when the rank is not below the number
// of entries.
const StoreNode *selectNode(const StoreNode *root, quint32 rank)
{
    const Path *way = selectWay(root, rank);
    return way ? way->last() : nullptr;
}

// Returns the first entry whose key is not less than `key` (greater than it
// when `orEqual` is set), or a null node when there is none; its rank is the
// number of keys less than (not greater than) `key`. Leaves the way to the
// entry in `way` when given, empty when there is none.
StorePosition seek(const StoreNode *root, const QByteArray &key, bool orEqual,
                   Path *way = nullptr)
{
    const char *keyData = key.constData();
    const int keySize = key.size();
    const StoreNode *found = nullptr;
    int foundDepth = 0;
    quint32 before = 0;
    if (way)
        way->depth = 0;
    const StoreNode *node = root;
    while (node) {
        if (way)
            way->push(node);
        const int order = compareKeys(node, keyData, keySize);
        if (order < 0 || (orEqual && order == 0)) {
            before += sizeOf(node->left) + 1;
            node = node->right;
        } else {
            found = node;
            if (way)
                foundDepth = way->depth;
            node = node->left;
        }
    }
    if (way)
        way->depth = foundDepth;
    return {root, found, before};
}

// Returns the link that holds `way.nodes[index]`: the root, or a child link
// of the node before it.
StoreNode *&linkTo(StoreNode *&root, const Path &way, int index)
{
    if (index == 0)
        return root;
    StoreNode *parent = way.nodes[index - 1];
    return child(parent, sideOf(parent, way.nodes[index]));
}

// Lifts the child on side `up` of the node at `link` into its place; the
// node becomes the lifted one's child on the other side. Balances follow the
// new heights, computed from the true height differences before the rotation
// (so the node may hold +2 or -2 on entry); the lifted node takes over the
// subtree size and the node recomputes its own. Returns the lifted node.
StoreNode *rotate(StoreNode *&link, Side up)
{
    const Side down = opposite(up);
    StoreNode *node = link;
    StoreNode *lifted = child(node, up);

    child(node, up) = child(lifted, down);
    child(lifted, down) = node;
    link = lifted;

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

// Restores the balances along `way`, whose last node has just got `grown`, a
// subtree one level taller than before, as a child.
void rebalanceAfterInsert(StoreNode *&root, const Path &way, StoreNode *grown)
{
    for (int i = way.depth - 1; i >= 0; grown = way.nodes[i--]) {
        StoreNode *parent = way.nodes[i];
        const Side side = sideOf(parent, grown);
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
        StoreNode *&link = linkTo(root, way, i);
        if (grown->balance == -toward)
            rotate(child(parent, side), opposite(side));
        rotate(link, side);
        return;
    }
}

// Where a removal leaves a subtree one level lower: the side `side` of the
// node at `index` of the way; `index` is -1 when the removed node was a root
// with at most one child, which leaves nothing to rebalance.
struct Shortening
{
    int index;
    Side side;
};

// Restores the balances along `way` from the node the shortening names
// upward. Returns the smallest index of the way whose node a rotation moved
// down, or maxDepth when none did: the nodes before it are where they were.
int rebalanceAfterErase(StoreNode *&root, const Path &way, Shortening shortening)
{
    int rotated = maxDepth;
    Side shortened = shortening.side;
    for (int i = shortening.index; i >= 0; --i) {
        StoreNode *node = way.nodes[i];
        const int toward = leaningTo(shortened);
        if (node->balance == 0) {
            node->balance = qint8(-toward);
            return rotated;
        }
        StoreNode *top = node;
        if (node->balance == toward) {
            node->balance = 0;
        } else {
            const Side taller = opposite(shortened);
            StoreNode *&link = linkTo(root, way, i);
            const int childBalance = child(node, taller)->balance;
            node->balance = qint8(-2 * toward); // the true height difference
            if (childBalance == toward)
                rotate(child(node, taller), shortened);
            top = rotate(link, taller);
            rotated = i;
            if (childBalance == 0)
                return rotated;
        }
        // The subtree now headed by `top` lost one level of height.
        if (i > 0)
            shortened = sideOf(way.nodes[i - 1], top);
    }
    return rotated;
}

// Takes the last node of `way` out of the tree, its in-order predecessor
// taking its place when it has two children, and makes `way` lead to the
// node whose side shortened. Sizes along the way are still those from before.
Shortening unlink(StoreNode *&root, Path &way)
{
    const int at = way.depth - 1;
    StoreNode *doomed = way.nodes[at];
    StoreNode *&link = linkTo(root, way, at);
    if (!doomed->left || !doomed->right) {
        const Shortening shortening{at - 1, at > 0 ? sideOf(way.nodes[at - 1], doomed) : Left};
        link = doomed->left ? doomed->left : doomed->right;
        way.depth = at;
        return shortening;
    }

    StoreNode *predecessor = doomed->left;
    Shortening shortening{at, Left};
    if (predecessor->right) {
        // The predecessor's left child takes the predecessor's old place.
        StoreNode *above;
        do {
            above = predecessor;
            way.push(above);
            predecessor = predecessor->right;
        } while (predecessor->right);
        above->right = predecessor->left;
        predecessor->left = doomed->left;
        shortening = Shortening{way.depth - 1, Right};
    }
    predecessor->right = doomed->right;
    predecessor->balance = doomed->balance;
    predecessor->size = doomed->size;
    link = predecessor;
    way.nodes[at] = predecessor;
    return shortening;
}

// The entry after one being erased, if any, and how to find the way to it
// once unlink has taken that one out: the first `kept` nodes of the erase's
// way stay its ancestors (or it), and when it is not among them it is the
// leftmost node of `subtree`, a child of the last of them (the root when
// none is kept).
struct Successor
{
    const StoreNode *node;
    const StoreNode *subtree;
    int kept;
};

// Returns the successor of the last node of `way`, which unlink is about to
// take out.
Successor successorBeyond(const Path &way)
{
    const int at = way.depth - 1;
    const StoreNode *doomed = way.nodes[at];
    if (const StoreNode *subtree = doomed->right) {
        // Below the erased node's place, which its predecessor takes when
        // it has two children.
        const StoreNode *next = subtree;
        while (next->left)
            next = next->left;
        return Successor{next, subtree, doomed->left ? at + 1 : at};
    }
    int above = at - 1;
    while (above >= 0 && way.nodes[above]->left != way.nodes[above + 1])
        --above;
    return Successor{above >= 0 ? way.nodes[above] : nullptr, nullptr, above + 1};
}

// Leaves `memory` on `successor` at `rank` of the tree at `root`; its way is
// still the erase's, whose nodes from index `rotated` on the rebalancing
// moved.
void rememberSuccessor(WalkMemory &memory, const StoreNode *root, const Successor &successor,
                       int rotated, quint32 rank, quint64 generation)
{
    memory.reset(root, generation, rank);
    Path &way = memory.way;
    if (rotated >= successor.kept) {
        way.depth = successor.kept;
        for (const StoreNode *step = successor.subtree; step; step = step->left)
            way.push(step);
        return;
    }
    // Below the last node that stayed in place the way is found by key.
    way.depth = std::max(rotated - 1, 0);
    const StoreNode *node = successor.node;
    const StoreNode *step = rotated > 0 ? way.nodes[rotated - 1] : root;
    for (;;) {
        way.push(step);
        if (step == node)
            return;
        step = compareKeys(step, node->keyData(), int(node->keySize())) < 0 ? step->right : step->left;
    }
}

// Returns the node whose key equals the `keySize` bytes at `keyData`, or
// null with `way` leading to the node whose `side` child such a key would be
// (empty when the tree is).
StoreNode *descend(StoreNode *root, const char *keyData, int keySize, Path &way, Side *side)
{
    way.depth = 0;
    *side = Left;
    for (StoreNode *node = root; node; node = child(node, *side)) {
        const int order = compareKeys(node, keyData, keySize);
        if (order == 0)
            return node;
        way.push(node);
        *side = order < 0 ? Right : Left;
    }
    return nullptr;
}

// Links the unlinked leaf `added` as the `side` child of the last node of
// `way` (as the root when the way is empty) and restores sizes and balances
// above it.
void linkLeaf(StoreNode *&root, const Path &way, Side side, StoreNode *added)
{
    bumpGeneration();
    if (way.depth == 0) {
        root = added;
        return;
    }
    child(way.last(), side) = added;
    for (int i = 0; i < way.depth; ++i)
        ++way.nodes[i]->size;
    rebalanceAfterInsert(root, way, added);
}

// Returns true iff a node was added; an equal key takes the new value
// instead, and `replaced` the value it held.
bool insertOrAssign(StoreNode *&root, const QByteArray &key, spec::Value *value, spec::Value **replaced = nullptr)
{
    Path way;
    Side side;
    if (StoreNode *equal = descend(root, key.constData(), key.size(), way, &side)) {
        if (replaced)
            *replaced = equal->value;
        equal->value = value;
        return false;
    }
    linkLeaf(root, way, side, newNode(key.constData(), key.size(), value));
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
    node->right = buildFromList(cursor, count - count / 2 - 1, &rightHeight);
    node->size = quint32(count);
    node->balance = qint8(leftHeight - rightHeight);
    *height = std::max(leftHeight, rightHeight) + 1;
    return node;
}

void freeSubtree(StoreNode *node, void (*destroyValue)(spec::Value *))
{
    if (!node)
        return;
    freeSubtree(node->left, destroyValue);
    freeSubtree(node->right, destroyValue);
    if (destroyValue)
        destroyValue(node->value);
    deleteNode(node);
}

} // namespace

bool StoreNode::keyStartsWith(const QByteArray &prefix) const
{
    return keySize() >= quint32(prefix.size()) && std::memcmp(keyData(), prefix.constData(), size_t(prefix.size())) == 0;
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
    WalkMemory &memory = walkMemory;
    const StorePosition position = seek(root, key, false, &memory.way);
    memory.reset(root, currentGeneration(), position.rank);
    return position;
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
    return newNode(keyData, keySize, value);
}

void storeFreeNode(StoreNode *node)
{
    deleteNode(node);
}

spec::Value *storeLink(StoreNode *&root, StoreNode *node)
{
    Path way;
    Side side;
    if (StoreNode *equal = descend(root, node->keyData(), int(node->keySize()), way, &side)) {
        spec::Value *replaced = equal->value;
        equal->value = node->value;
        deleteNode(node);
        return replaced;
    }
    linkLeaf(root, way, side, node);
    return nullptr;
}

bool storeKeyLess(const StoreNode *a, const StoreNode *b)
{
    return compareKeys(a, b->keyData(), int(b->keySize())) < 0;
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
    // A walk that selects a rank and then erases it finds the way
    // remembered; the erase changes it in place.
    if (!selectWay(root, rank))
        return;
    WalkMemory &memory = walkMemory;
    Path &way = memory.way;
    const quint64 generation = bumpGeneration();

    // The successor takes over the rank; remembering the way to it lets a
    // walk that erases rank after rank go on without descending again.
    const Successor next = successorBeyond(way);
    StoreNode *doomed = way.last();
    const Shortening shortening = unlink(root, way);
    deleteNode(doomed);
    for (int i = 0; i <= shortening.index; ++i)
        --way.nodes[i]->size;
    const int rotated = rebalanceAfterErase(root, way, shortening);
    if (next.node)
        rememberSuccessor(memory, root, next, rotated, rank, generation);
    else
        way.depth = 0;
}

StorePosition storeFirst(const StoreNode *root)
{
    return StorePosition{root, root ? selectNode(root, 0) : nullptr, 0};
}

StorePosition storeNext(StorePosition position)
{
    Q_ASSERT_X(position.node, "storeNext", "past the last entry");
    if (!position.node)
        return position;
    const quint32 rank = position.rank + 1;
    const StoreNode *root = position.root;
    return StorePosition{root, rank < storeCount(root) ? selectNode(root, rank) : nullptr, rank};
}

void freeStoreTree(StoreNode *&root, void (*destroyValue)(spec::Value *))
{
    if (!root)
        return;
    bumpGeneration();
    freeSubtree(root, destroyValue);
    root = nullptr;
    // With none of their blocks kept back, the classes this tree held alone
    // are cut again from the start for the next tree.
    SmallBlockPool::shared().settle();
}
