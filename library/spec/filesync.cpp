#include "filesync.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace FileSync {

namespace {

int faultCountdown = 0;
quint64 syncs = 0;
std::function<void()> syncObserver;

// Returns false iff an injected fault hits this sync, which then looks to
// the caller like a disk that failed it (errno EIO).
bool admit()
{
    ++syncs;
    if (syncObserver)
        syncObserver();
    if (faultCountdown == 0 || --faultCountdown != 0)
        return true;
    errno = EIO;
    return false;
}

// Runs `sync` on a descriptor opened read-only on `path`.
template <typename Sync>
bool syncPath(const QString &path, int flags, Sync sync)
{
    if (!admit())
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    const bool ok = sync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace

bool syncFile(QFileDevice &file)
{
    if (!admit())
        return false;
    return file.flush() && ::fsync(file.handle()) == 0;
}

bool syncDirectory(const QString &path) { return syncPath(path, O_DIRECTORY, ::fsync); }

bool syncFileSystem(const QString &path) { return syncPath(path, O_DIRECTORY, ::syncfs); }

void failSyncAfter(int n) { faultCountdown = n; }

quint64 syncCount() { return syncs; }

void observeSyncs(const std::function<void()> &observer) { syncObserver = observer; }

} // namespace FileSync
