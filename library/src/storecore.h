// The core that both stores keep their entries in: the ordered store tree,
// the dynamic id counters, and every storage operation over them. The
// in-memory store is this core alone; the directory-backed store adds
// write-through around it. Operations that remove values accept a hook that
// runs for each entry before its value is destroyed, so that the
// directory-backed store can remove its files first and keep the entry when
// that fails.
//
// Invariants: every value in the tree was made by its value type's `create`
// and is destroyed by its own value type's `destroy` exactly once; the tree
// never holds a null value.
#pragma once

#include "storestaging.h"
#include "frontend.h"

#include <QVector>

#include <cstdio>
#include <memory>

class StoreCore
{
public:
    // Runs for an entry about to be removed; may throw to keep it.
    using RemoveHook = std::function<void(const QByteArray &key, const spec::Value *value)>;

    explicit StoreCore(const spec::MetaSpec *metaSpec);
    ~StoreCore();

    StoreCore(const StoreCore &) = delete;
    StoreCore &operator=(const StoreCore &) = delete;

    // Returns the value under `key`, or null; allocates nothing.
    spec::Value *find(const QByteArray &key) const;
    spec::Value *value(const QByteArray &key, bool create);
    void removeValue(const QByteArray &key, const RemoveHook &beforeRemove);
    // Re-keys the value under `from` to `to` and returns it.
    spec::Value *moveValue(const QByteArray &from, const QByteArray &to);
    // Removes the entries of ranks [first, end) in key order.
    void removeRange(int first, int end, const RemoveHook &beforeRemove);
    // Puts `value` under `key`, deleting a different value stored there.
    // REQUIRES: value != nullptr.
    void insertValue(const QByteArray &key, spec::Value *value);
    // Keeps the entry aside until putStaged, which puts every entry kept so
    // far into the tree at once: far cheaper than one insert each for the
    // hundreds of thousands of entries of a load. No look-up sees a staged
    // entry before. REQUIRES: value != nullptr.
    void stage(const char *keyData, int keySize, spec::Value *value);
    // Puts the staged entries into the tree in the order staged: a later
    // one under an equal key replaces an earlier one, as insertValue would.
    void putStaged();
    quint64 acquireId(const spec::DeclType *type);
    int count() const { return int(storeCount(_root)); }
    QByteArray keyAt(int index) const;
    spec::Value *valueAt(int index) const;
    int lowerBound(const QByteArray &key) const { return int(storeLowerBound(_root, key)); }
    int upperBound(const QByteArray &key) const { return int(storeUpperBound(_root, key)); }
    int prefixEnd(const QByteArray &prefix) const;
    bool contains(const QByteArray &key) const { return storeFind(_root, key) != nullptr; }
    void forEach(const SyncFrontend::Visit &visit) const;
    // Visits the entries whose key starts with `prefix` by stepping from node
    // to node: no look-up by rank and no copy of a key per entry.
    void forEachWithPrefix(const QByteArray &prefix, const SyncFrontend::RankedVisit &visit) const;
    // Prints the whole store under `heading` to `out`.
    void dumpTo(FILE *out, const char *heading) const;

private:
    static void destroyValue(spec::Value *value);
    void eraseKey(const QByteArray &key);

    const spec::MetaSpec *_metaSpec;
    StoreNode *_root = nullptr;
    QVector<quint64> _idCounters;
    std::unique_ptr<StoreStaging> _staging;    // made at the first stage
    // Counts changes, so that a visit that changes the store is caught.
    quint64 _generation = 0;
};
