#include "datadirlock.h"

#include "datadirlayout_v1_0.h"
#include "exception.h"

#include <QLockFile>

DataDirLock::DataDirLock(const QDir &dir)
    : _lock(std::make_unique<QLockFile>(dir.filePath(spec::v1_0::layout::lockFileName())))
{
    // Only a holder that no longer runs makes a lock stale, never its age:
    // an edition stays open for days.
    _lock->setStaleLockTime(0);
    if (_lock->tryLock(0))
        return;
    switch (_lock->error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host;
        QString program;
        QString holder;
        if (_lock->getLockInfo(&pid, &host, &program))
            holder = QStringLiteral(" (%1, process %2 on %3)").arg(program).arg(pid).arg(host);
        throw FrontendException(QStringLiteral("Data directory in use by another program") + holder);
    }
    case QLockFile::PermissionError:
        _lock.reset();
        return;
    case QLockFile::NoError:
    case QLockFile::UnknownError:
        break;
    }
    throw FrontendException(QStringLiteral("Error locking data directory ") + spec::v1_0::layout::lockFileName());
}

DataDirLock::~DataDirLock() = default;

bool DataDirLock::isLocked() const { return _lock && _lock->isLocked(); }
