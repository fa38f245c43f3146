#include "datadirlock.h"

#include "datadirlayout_v1_0.h"
#include "exception.h"
#include "regularfile.h"

#include <QLockFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far more than a lock's few lines: anything larger names no holder.
constexpr qint64 maxLockSize = 4096;

// Who a lock file names: QLockFile writes the process id, the program and
// the host, one a line (then ids of the machine and its boot).
struct Holder
{
    bool readable = false;
    qint64 pid = 0;
    QString program;
    QString host;
};

// Returns the holder the lock file's `bytes` name; not readable unless its
// first three lines are complete and the first is a process id.
Holder holderOf(const QByteArray &bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    Holder holder;
    bool ok = false;
    if (lines.size() < 4)
        return holder;
    holder.pid = lines.at(0).toLongLong(&ok);
    holder.readable = ok && holder.pid > 0;
    holder.program = QString::fromUtf8(lines.at(1));
    holder.host = QString::fromUtf8(lines.at(2));
    return holder;
}

// Removes the lock file at `path` unless a process holds it: QLockFile keeps
// an flock on the lock it holds from before it writes a byte, so a lock that
// is free names no live holder on this host, not even one still writing it.
// Returns true iff it was removed.
bool removeUnheld(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat held;
    struct stat named;
    // The file locked must still be the one under the name: another program
    // may have taken over the stale lock and put its own there meanwhile.
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0
        && ::lstat(name.constData(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino
        && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

// The refusal of a lock held by `holder`, with what the user may do.
[[noreturn]] void failInUse(const Holder &holder)
{
    const QString lockName = spec::v1_0::layout::lockFileName();
    QString message = QStringLiteral("Data directory in use by another program");
    if (holder.readable) {
        message += QStringLiteral(" (%1, process %2 on %3); if no program on %3 uses the directory, the lock file %4 can be deleted")
                       .arg(holder.program)
                       .arg(holder.pid)
                       .arg(holder.host, lockName);
    } else {
        message += QStringLiteral("; if no program uses the directory, the lock file %1 can be deleted").arg(lockName);
    }
    throw FrontendException(message);
}

} // namespace

DataDirLock::DataDirLock(const QDir &dir)
    : _lock(std::make_unique<QLockFile>(dir.filePath(spec::v1_0::layout::lockFileName())))
{
    const QString path = dir.filePath(spec::v1_0::layout::lockFileName());
    const QString shown = spec::v1_0::layout::lockFileName();
    // QLockFile reads a lock it meets with a plain open, which a FIFO in its
    // place would block for good.
    switch (RegularFile::inspect(path, nullptr)) {
    case RegularFile::Missing:
    case RegularFile::Regular:
    case RegularFile::OpenFailed:
        break;
    case RegularFile::Link:
        throw FrontendException(spec::v1_0::layout::failureMessage("Error locking data directory", shown,
                                                                   QStringLiteral("is a symbolic link")));
    default:
        throw FrontendException(spec::v1_0::layout::failureMessage("Error locking data directory", shown,
                                                                   QStringLiteral("not a regular file")));
    }
    // Only a holder that no longer runs makes a lock stale, never its age:
    // an edition stays open for days.
    _lock->setStaleLockTime(0);
    if (_lock->tryLock(0))
        return;
    switch (_lock->error()) {
    case QLockFile::LockFailedError: {
        // A lock naming no holder (empty, garbled) is one that QLockFile
        // never takes over: nothing proves its holder gone. Unheld, it is
        // stale. A lock of another host stays: that host may use the
        // directory through a shared file system.
        const RegularFile::Content lock = RegularFile::read(path, maxLockSize);
        const Holder holder = lock.kind == RegularFile::Regular ? holderOf(lock.bytes) : Holder();
        if (lock.kind == RegularFile::Regular && !holder.readable && removeUnheld(path) && _lock->tryLock(0))
            return;
        failInUse(holder);
    }
    case QLockFile::PermissionError:
        _lock.reset();
        return;
    case QLockFile::NoError:
    case QLockFile::UnknownError:
        break;
    }
    throw FrontendException(QStringLiteral("Error locking data directory ") + shown);
}

DataDirLock::~DataDirLock() = default;

bool DataDirLock::isLocked() const { return _lock && _lock->isLocked(); }
