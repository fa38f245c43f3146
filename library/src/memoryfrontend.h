// MemoryFrontend: the store that keeps its entries in memory only and writes
// nothing anywhere. Its `commit` does nothing.
#pragma once

#include "frontend.h"
#include "storecore.h"

// Owns its entries through the core, so they last no longer than this object. Indexes are
// positions in key order: adding or removing an entry can shift them, so look them up again after
// a change.
class MemoryFrontend : public SyncFrontend
{
public:
    explicit MemoryFrontend(const spec::MetaSpec *metaSpec);
    ~MemoryFrontend() override;

    spec::Value *value(const QByteArray &key, bool create) override;
    void removeValue(const QByteArray &key) override;
    void moveValue(const QByteArray &from, const QByteArray &to) override;
    void removePrefix(const QByteArray &prefix) override;
    quint64 acquireId(const spec::DeclType *type) override;
    int count() const override;
    QByteArray keyAt(int index) const override;
    // Hands out a mutable value even from a const store; const here protects the set of entries,
    // not their contents.
    spec::Value *valueAt(int index) const override;
    int lowerBound(const QByteArray &key) const override;
    int upperBound(const QByteArray &key) const override;
    int prefixEnd(const QByteArray &prefix) const override;
    bool contains(const QByteArray &key) const override;
    void forEach(const Visit &visit) const override;
    void forEachWithPrefix(const QByteArray &prefix, const RankedVisit &visit) const override;
    void dump() const override;
    // Not part of the base interface, so callers need the concrete type.
    void dumpTo(FILE *out) const;

private:
    StoreCore _core;
};
