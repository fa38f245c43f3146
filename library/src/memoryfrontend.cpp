/*
 * Implements the store interface by handing each operation to one StoreCore, which holds the
 * entries. Only removePrefix adds a step of its own, turning a prefix into a range of indexes.
 */
#include "memoryfrontend.h"

// The base class and the core must get the same schema, or they could read the same key bytes
// differently.
MemoryFrontend::MemoryFrontend(const spec::MetaSpec *metaSpec)
    : SyncFrontend(metaSpec)
    , _core(metaSpec)
{
}

MemoryFrontend::~MemoryFrontend() = default;

spec::Value *MemoryFrontend::value(const QByteArray &key, bool create) { return _core.value(key, create); }

void MemoryFrontend::removeValue(const QByteArray &key) { _core.removeValue(key, nullptr); }

void MemoryFrontend::moveValue(const QByteArray &from, const QByteArray &to) { _core.moveValue(from, to); }

void MemoryFrontend::removePrefix(const QByteArray &prefix)
{
    // Keys sharing a prefix are neighbours in byte order, so one range covers them. Both bounds
    // are worked out before the core removes anything, since a removal shifts the indexes behind
    // it.
    _core.removeRange(lowerBound(prefix), prefixEnd(prefix), nullptr);
}

quint64 MemoryFrontend::acquireId(const spec::DeclType *type) { return _core.acquireId(type); }

int MemoryFrontend::count() const { return _core.count(); }

QByteArray MemoryFrontend::keyAt(int index) const { return _core.keyAt(index); }

spec::Value *MemoryFrontend::valueAt(int index) const { return _core.valueAt(index); }

int MemoryFrontend::lowerBound(const QByteArray &key) const { return _core.lowerBound(key); }

int MemoryFrontend::upperBound(const QByteArray &key) const { return _core.upperBound(key); }

int MemoryFrontend::prefixEnd(const QByteArray &prefix) const { return _core.prefixEnd(prefix); }

bool MemoryFrontend::contains(const QByteArray &key) const { return _core.contains(key); }

void MemoryFrontend::forEach(const Visit &visit) const { _core.forEach(visit); }
void MemoryFrontend::forEachWithPrefix(const QByteArray &prefix, const RankedVisit &visit) const
{
    _core.forEachWithPrefix(prefix, visit);
}

// The interface's dump takes no stream, so it is fixed to standard output; dumpTo serves other
// streams.
void MemoryFrontend::dump() const { dumpTo(stdout); }

void MemoryFrontend::dumpTo(FILE *out) const { _core.dumpTo(out, "MemoryFrontend dump"); }
