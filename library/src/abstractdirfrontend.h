// AbstractDirFrontend: a store bound to a directory. It keeps every entry in
// memory exactly like MemoryFrontend and passes each change its users report
// on to the directory through four operations a schema-specific subclass
// supplies. Write-through can be suspended; it is while `load` reads the
// directory.
//
// Invariant: whatever a failing write-through leaves behind, memory and disk
// agree on where a value lives: a rename whose new files cannot be written
// puts the value back under its old key.
#pragma once

#include "frontend.h"
#include "storecore.h"

#include <QDir>

class AbstractDirFrontend : public SyncFrontend
{
public:
    // Throws FrontendException "No such frontend directory" when `dir` does not exist.
    AbstractDirFrontend(const spec::MetaSpec *metaSpec, const QDir &dir);
    ~AbstractDirFrontend() override;

    spec::Value *value(const QByteArray &key, bool create) override;
    void commit(const QByteArray &key) override;
    void removeValue(const QByteArray &key) override;
    void moveValue(const QByteArray &from, const QByteArray &to) override;
    void removePrefix(const QByteArray &prefix) override;
    quint64 acquireId(const spec::DeclType *type) override;
    int count() const override;
    QByteArray keyAt(int index) const override;
    spec::Value *valueAt(int index) const override;
    int lowerBound(const QByteArray &key) const override;
    int upperBound(const QByteArray &key) const override;
    int prefixEnd(const QByteArray &prefix) const override;
    bool contains(const QByteArray &key) const override;
    void forEach(const Visit &visit) const override;
    void forEachWithPrefix(const QByteArray &prefix, const RankedVisit &visit) const override;
    void dump() const override;
    void forgetValue(const QByteArray &key) override;
    void dumpTo(FILE *out) const;

    // Reads the whole directory with write-through suspended, restoring the
    // previous state on every path.
    void load();
    QDir dir() const { return _rootDir; }
    void suspendSync() { _syncSuspended = true; }
    // Ends a suspension with one saveAll; does nothing when not suspended.
    void resumeSync();
    bool isSyncSuspended() const { return _syncSuspended; }
    // Puts a value made by the caller under `key` without writing anything;
    // the store owns it from then on, and a different value stored there
    // before is destroyed. Handing over the value already stored there does
    // nothing; a null value is refused with FrontendException.
    // REQUIRES: `value` was made by the `create` of the value type of `key`.
    void insertValue(const QByteArray &key, spec::Value *value);

protected:
    // Reads the directory into the store. Entries it stages (stageValue) go
    // into the store when it returns or throws, in the order staged.
    virtual void loadAll() = 0;
    // Keeps a value for `key` aside for the end of the load, as insertValue
    // would put it; no look-up sees it before.
    void stageValue(const QByteArray &key, spec::Value *value) { _core.stage(key.constData(), key.size(), value); }
    void stageValue(const char *keyData, int keySize, spec::Value *value) { _core.stage(keyData, keySize, value); }
    virtual void saveAll() = 0;
    // Removes from the directory what the entry of `key` occupies there.
    virtual void removeFiles(const QByteArray &key, const spec::Value *value) = 0;
    // Writes to the directory what the entry of `key` stands for.
    virtual void writeValue(const QByteArray &key, const spec::Value *value) = 0;
    // Moves what the entry occupies in the directory from where `from` puts
    // it to where `to` does, in one step on disk. Returns false iff there is
    // no such step for it; the store then writes `to` and removes `from`.
    // Throws with the files where they were.
    virtual bool moveFiles(const QByteArray &from, const QByteArray &to, const spec::Value *value);

private:
    StoreCore::RemoveHook removeHook();

    bool _syncSuspended = false;
    QDir _rootDir;
    StoreCore _core;
};
