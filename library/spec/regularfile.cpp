#include "regularfile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileStamp stampFromStat(const struct stat &info)
{
    FileStamp stamp;
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec);
    stamp.inode = quint64(info.st_ino);
    stamp.device = quint64(info.st_dev);
    return stamp;
}

// Closes `fd` on every path out.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

RegularFile::Content RegularFile::read(const QString &path, qint64 maxSize)
{
    Content content;
    const Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) {
        content.error = errno;
        content.kind = content.error == ENOENT ? Missing : content.error == ELOOP ? Link : OpenFailed;
        if (content.kind == OpenFailed) {
            // A directory or device that refused to open is still told apart.
            struct stat info;
            if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode))
                content.kind = kindOfMode(info.st_mode);
        }
        return content;
    }
    struct stat info;
    if (::fstat(file.fd, &info) != 0) {
        content.error = errno;
        content.kind = OpenFailed;
        return content;
    }
    content.kind = kindOfMode(info.st_mode);
    if (content.kind != Regular)
        return content;
    if (info.st_size > maxSize) {
        content.kind = ReadFailed;
        content.error = EFBIG;
        return content;
    }
    const qint64 size = qint64(info.st_size);
    QByteArray bytes(int(size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            content.error = n < 0 ? errno : 0;
            content.kind = ReadFailed;
            return content;
        }
        done += n;
    }
    content.bytes = bytes;
    content.stamp = stampFromStat(info);
    return content;
}

RegularFile::Kind RegularFile::inspect(const QString &path, FileStamp *stamp)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? Missing : OpenFailed;
    const Kind kind = kindOfMode(info.st_mode);
    if (kind == Regular && stamp)
        *stamp = stampFromStat(info);
    return kind;
}

RegularFile::Kind RegularFile::kindOfMode(unsigned mode)
{
    if (S_ISREG(mode))
        return Regular;
    if (S_ISDIR(mode))
        return Directory;
    if (S_ISLNK(mode))
        return Link;
    return Other;
}

FileStamp RegularFile::stampOf(int fd)
{
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return FileStamp();
    return stampFromStat(info);
}

int RegularFile::renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: a check, then a plain rename.
    if (inspect(to, nullptr) != Missing) {
        errno = EEXIST;
        return -1;
    }
    return std::rename(source.constData(), target.constData());
}

QString RegularFile::reason(int error)
{
    return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
}
