#include "abstractdirfrontend.h"

namespace {

// Sets a flag for the life of the guard and puts the old state back on every
// path out, exceptions included.
class FlagGuard
{
public:
    FlagGuard(bool &flag, bool value)
        : _flag(flag)
        , _saved(flag)
    {
        _flag = value;
    }
    ~FlagGuard() { _flag = _saved; }

private:
    bool &_flag;
    bool _saved;
};

} // namespace

AbstractDirFrontend::AbstractDirFrontend(const spec::MetaSpec *metaSpec, const QDir &dir)
    : SyncFrontend(metaSpec)
    , _rootDir(dir)
    , _core(metaSpec)
{
    if (!_rootDir.exists())
        throw FrontendException(QStringLiteral("No such frontend directory"));
}

AbstractDirFrontend::~AbstractDirFrontend() = default;

StoreCore::RemoveHook AbstractDirFrontend::removeHook()
{
    if (_syncSuspended)
        return nullptr;
    return [this](const QByteArray &key, const spec::Value *value) { removeFiles(key, value); };
}

spec::Value *AbstractDirFrontend::value(const QByteArray &key, bool create) { return _core.value(key, create); }

void AbstractDirFrontend::commit(const QByteArray &key)
{
    if (_syncSuspended)
        return;
    if (const spec::Value *found = _core.find(key))
        writeValue(key, found);
}

void AbstractDirFrontend::removeValue(const QByteArray &key) { _core.removeValue(key, removeHook()); }

// The new files are written before the old ones go, so that a failed write
// loses nothing: the value returns to its old key and the old files stay.
void AbstractDirFrontend::moveValue(const QByteArray &from, const QByteArray &to)
{
    spec::Value *moved = _core.moveValue(from, to);
    if (_syncSuspended)
        return;
    try {
        if (moveFiles(from, to, moved))
            return;
        writeValue(to, moved);
    } catch (...) {
        _core.moveValue(to, from);
        throw;
    }
    removeFiles(from, moved);
}

bool AbstractDirFrontend::moveFiles(const QByteArray &, const QByteArray &, const spec::Value *) { return false; }

void AbstractDirFrontend::forgetValue(const QByteArray &key) { _core.removeValue(key, nullptr); }

void AbstractDirFrontend::removePrefix(const QByteArray &prefix)
{
    _core.removeRange(lowerBound(prefix), prefixEnd(prefix), removeHook());
}

quint64 AbstractDirFrontend::acquireId(const spec::DeclType *type) { return _core.acquireId(type); }

int AbstractDirFrontend::count() const { return _core.count(); }

QByteArray AbstractDirFrontend::keyAt(int index) const { return _core.keyAt(index); }

spec::Value *AbstractDirFrontend::valueAt(int index) const { return _core.valueAt(index); }

int AbstractDirFrontend::lowerBound(const QByteArray &key) const { return _core.lowerBound(key); }

int AbstractDirFrontend::upperBound(const QByteArray &key) const { return _core.upperBound(key); }

int AbstractDirFrontend::prefixEnd(const QByteArray &prefix) const { return _core.prefixEnd(prefix); }

bool AbstractDirFrontend::contains(const QByteArray &key) const { return _core.contains(key); }

void AbstractDirFrontend::forEach(const Visit &visit) const { _core.forEach(visit); }
void AbstractDirFrontend::forEachWithPrefix(const QByteArray &prefix, const RankedVisit &visit) const
{
    _core.forEachWithPrefix(prefix, visit);
}

void AbstractDirFrontend::dump() const { dumpTo(stdout); }

void AbstractDirFrontend::dumpTo(FILE *out) const { _core.dumpTo(out, "AbstractDirFrontend dump"); }

void AbstractDirFrontend::load()
{
    FlagGuard suspended(_syncSuspended, true);
    // What the load staged goes into the store however it ends, as if each
    // entry had been inserted as it was read.
    try {
        loadAll();
    } catch (...) {
        _core.putStaged();
        throw;
    }
    _core.putStaged();
}

void AbstractDirFrontend::resumeSync()
{
    if (!_syncSuspended)
        return;
    _syncSuspended = false;
    saveAll();
}

void AbstractDirFrontend::insertValue(const QByteArray &key, spec::Value *value) { _core.insertValue(key, value); }
