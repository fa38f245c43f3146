// The ordered store tree: a height-balanced (AVL) binary search tree of key
// bytes and value pointers whose nodes count their subtrees, so that an
// entry's rank (its 0-based position in key order) is known while descending
// and the entry at a given rank is reached in logarithmic time. Both stores
// keep their entries in one such tree, held as a bare root pointer (null when
// empty); the tree knows nothing of schemas or files.
//
// Order: keys compare as unsigned byte strings over the shorter length, the
// shorter key first when that part is equal (the order of QByteArray's
// operators). Keys may hold any byte, 0x00 included.
//
// Invariants after every operation:
//   - every key in a node's left subtree is less than its key, every key in
//     its right subtree greater; keys are unique;
//   - size = size(left) + size(right) + 1, an absent child counting 0;
//   - balance = height(left) - height(right), always within -1..+1;
//   - every node is linked by exactly one link: the root or one child link.
//
// Values belong to the store: the tree never dereferences, creates or
// destroys them. Ranks are unsigned; selecting a rank not below the number of
// entries is a caller error (asserted in debug builds, answered with an empty
// key, a null value or no change in release builds).
//
// Nodes hold no link to their parent. Instead each thread remembers the way
// from the root to the node it reached last (by rank selection, storeFirst,
// storeSeek or storeNext), so that walking consecutive ranks steps along
// that way to the successor in amortised constant time instead of descending
// once per step. Every change of any tree invalidates that memory; a step it
// cannot serve descends from the root by rank.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstring>

namespace spec {
class Value;
}

// A node and its key's bytes are one allocation: the bytes start at
// `keyBytes` and run for the key's size, past the end of the struct when
// they need to. A separate array per key would cost a header and a heap
// block per entry, and a walk a cache miss per key. 40 bytes hold a key of
// up to 10 bytes (most keys of an edition); each further byte costs one,
// rounded up to 8 by the pool. A key of `longKey` bytes or more keeps its
// 32-bit size in front of its bytes.
struct StoreNode
{
    static constexpr quint8 longKey = 255;

    StoreNode *left;
    StoreNode *right;
    spec::Value *value;
    quint32 size;
    qint8 balance;
    quint8 shortKeySize;    // the key's size, or longKey
    char keyBytes[10];

    const char *keyData() const { return shortKeySize == longKey ? keyBytes + sizeof(quint32) : keyBytes; }
    quint32 keySize() const
    {
        if (shortKeySize != longKey)
            return shortKeySize;
        quint32 size;
        std::memcpy(&size, keyBytes, sizeof size);
        return size;
    }
    // Returns a copy of the key.
    QByteArray key() const { return QByteArray(keyData(), int(keySize())); }
    // Returns true iff the key starts with `prefix`.
    bool keyStartsWith(const QByteArray &prefix) const;
};

// A node together with its rank and the root of its tree; `node` is null
// past the last entry.
struct StorePosition
{
    const StoreNode *root;
    const StoreNode *node;
    quint32 rank;
};

// Returns the number of entries of the tree rooted at `root`.
inline quint32 storeCount(const StoreNode *root)
{
    return root ? root->size : 0;
}

// Returns the node whose key equals `key`, or null.
const StoreNode *storeFind(const StoreNode *root, const QByteArray &key);

// Returns the rank of the first entry whose key is not less than `key`,
// or the number of entries when there is none.
quint32 storeLowerBound(const StoreNode *root, const QByteArray &key);

// Returns the rank of the first entry whose key is greater than `key`,
// or the number of entries when there is none.
quint32 storeUpperBound(const StoreNode *root, const QByteArray &key);

// Returns a copy of the key at `rank`.
// REQUIRES: rank < storeCount(root); otherwise an empty byte array.
QByteArray storeKeyAt(const StoreNode *root, quint32 rank);

// Returns the value at `rank`.
// REQUIRES: rank < storeCount(root); otherwise null.
spec::Value *storeValueAt(const StoreNode *root, quint32 rank);

// Adds an entry for `key` with `value`.
// REQUIRES: `key` is not in the tree (a present key gets `value`, as with
// storeAssign, so that keys stay unique).
void storeInsert(StoreNode *&root, const QByteArray &key, spec::Value *value);

// Stores `value` under `key`: an entry with an equal key takes the value
// pointer, otherwise a new entry is added. Returns the value
// pointer replaced, which is not touched, or null when the entry is new.
spec::Value *storeAssign(StoreNode *&root, const QByteArray &key, spec::Value *value);

// Returns a new node holding a copy of the key, the `keySize` bytes at
// `keyData`, and `value`, linked to no tree. Link it with storeLink or
// storeBuild, or free it with storeFreeNode.
StoreNode *storeNewNode(const char *keyData, int keySize, spec::Value *value);
inline StoreNode *storeNewNode(const QByteArray &key, spec::Value *value)
{
    return storeNewNode(key.constData(), key.size(), value);
}
// Frees a node that no tree links; its value is not touched.
void storeFreeNode(StoreNode *node);

// Links `node`, made by storeNewNode and never linked since, into the tree.
// When an entry has an equal key, that entry takes the node's value instead
// and the node is freed; returns the value so replaced, which is not
// touched, or null.
spec::Value *storeLink(StoreNode *&root, StoreNode *node);

// Returns true iff the key of `a` comes before the key of `b`.
bool storeKeyLess(const StoreNode *a, const StoreNode *b);

// Makes the tree of the `count` nodes of the list at `first` (linked by
// `right`), made by storeNewNode and never linked since, in linear time.
// REQUIRES: `root` is null; the list is sorted by key, no two keys equal.
void storeBuild(StoreNode *&root, StoreNode *first, size_t count);

// Unlinks and frees the entry at `rank`; its value is not touched.
// REQUIRES: rank < storeCount(root); otherwise nothing happens.
void storeEraseAt(StoreNode *&root, quint32 rank);

// Returns the first entry whose key is not less than `key`, with its rank;
// the node is null when there is none.
StorePosition storeSeek(const StoreNode *root, const QByteArray &key);

// Returns the first entry (rank 0), or a null node for an empty tree.
StorePosition storeFirst(const StoreNode *root);

// Returns the entry after `position` (rank + 1), or a null node after the
// last one; amortised constant time when `position` is the entry this thread
// reached last. REQUIRES: position.node is not null; the tree has not changed
// since `position` was returned.
StorePosition storeNext(StorePosition position);

// Frees every node of the tree and sets `root` to null, handing each node's
// value to `destroyValue` first when one is given (in no particular order);
// otherwise values are not touched. The calling thread keeps none of the
// freed blocks back from the pool.
void freeStoreTree(StoreNode *&root, void (*destroyValue)(spec::Value *) = nullptr);
