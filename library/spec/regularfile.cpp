/*
 * Turns what the system tells about a file into a kind, a stamp and, for reads, a content hash.
 * Reading opens first, judges the open descriptor, then fills the buffer and stamps it; `inspect`
 * looks by path alone and leaves the hash 0. Both build their stamps in one helper, so stamps from
 * either way can be compared. The write and rename helpers report failure through errno values,
 * which `reason` turns into text. The test hooks are state shared by the whole process.
 */
#include "regularfile.h"

#include <QFile>

#include <algorithm>
#include <atomic>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

qint64 nanoseconds(const timespec &time) { return qint64(time.tv_sec) * 1000000000 + qint64(time.tv_nsec); }

// The clock read is the coarse one: it lags the true time, which only ever
// makes a stamp look younger, never settled too soon.
FileStamp stampFromStat(const struct stat &info)
{
    FileStamp stamp;
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = nanoseconds(info.st_mtim);
    stamp.changedNs = nanoseconds(info.st_ctim);
    stamp.inode = quint64(info.st_ino);
    stamp.device = quint64(info.st_dev);
    // The later of the two times counts. With a margin of three seconds, a file modified ten
    // seconds ago but renamed one second ago is not settled where the rename set its status-change
    // time.
    timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    // A time in the future (another machine's clock) is never settled.
    stamp.settled = nanoseconds(now) - std::max(stamp.modifiedNs, stamp.changedNs) > FileStamp::settleNs;
    return stamp;
}

// Folds the 128-bit product into 64 bits, so that the high half is not lost: 2^63 times 4 has a
// low half of 0 and a high half of 2, and gives 2. A zero operand gives 0 whatever the other is,
// hence the keys XORed into the operands.
quint64 mix(quint64 a, quint64 b)
{
    const unsigned __int128 product = (unsigned __int128)a * b;
    return quint64(product) ^ quint64(product >> 64);
}

quint64 load64(const char *p)
{
    // Copied rather than read through a cast pointer, since `p` need not be aligned. The value
    // follows the machine's byte order, and so does every hash built on it.
    quint64 value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

constexpr quint64 hashKeys[] = {0xa0761d6478bd642fULL, 0xe7037ed1a0b428dbULL, 0x8ebc6af09c88c6e3ULL,
                                0x589965cc75374cc3ULL};

std::function<void(const QString &)> readObserver;
std::atomic<bool> renameFallbackForced{false};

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
    QByteArray bytes;
    Content content = readInto(AT_FDCWD, QFile::encodeName(path).constData(), path, QString(), maxSize, bytes);
    if (content.kind == Regular)
        content.bytes = bytes;
    return content;
}

RegularFile::Content RegularFile::readInto(int dir, const char *name, const QString &dirPath, const QString &fileName,
                                           qint64 maxSize, QByteArray &bytes)
{
    if (readObserver)
        readObserver(dirPath + fileName);
    Content content;
    const Descriptor file{::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) {
        // Kept at once, because the `fstatat` below may overwrite errno. A regular file that
        // refuses to open, say for lack of permission, stays OpenFailed with this error.
        content.error = errno;
        content.kind = content.error == ENOENT ? Missing : content.error == ELOOP ? Link : OpenFailed;
        if (content.kind == OpenFailed) {
            // A directory or device that refused to open is still told apart.
            struct stat info;
            if (::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode))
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
    // Checked before the casts to int below, which hold only while `maxSize` itself fits an int.
    if (info.st_size > maxSize) {
        content.kind = ReadFailed;
        content.error = EFBIG;
        return content;
    }
    const qint64 size = qint64(info.st_size);
    // Grown to the size exactly: a buffer kept for a load's files grows to
    // its largest, a fresh one holds no more than the file.
    if (bytes.capacity() < size)
        bytes = QByteArray(int(size), Qt::Uninitialized);
    else
        bytes.resize(int(size));
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 means the file shrank after `fstat`; no errno belongs to that, so the error
        // is 0 and `reason` gives an empty text.
        if (n <= 0) {
            content.error = n < 0 ? errno : 0;
            content.kind = ReadFailed;
            return content;
        }
        done += n;
    }
    // Uses the `fstat` result from before the first byte was read: a write during the reading that
    // moves the times makes a later look differ from this stamp.
    content.stamp = stampFromStat(info);
    content.stamp.hash = contentHash(bytes);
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
    if (!renameFallbackForced.load()) {
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return 0;
        // Only an unsupported flag leads to the fallback; any other failure, EEXIST among them,
        // returns with errno as the call left it.
        if (errno != EINVAL && errno != ENOSYS)
            return -1;
    }
    // A file system without the flag: a check, then a plain rename.
    if (inspect(to, nullptr) != Missing) {
        errno = EEXIST;
        return -1;
    }
    return std::rename(source.constData(), target.constData());
}

int RegularFile::writeAll(int fd, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        // A write may take only part: if 4096 of 10000 bytes go out, the next round starts at
        // offset 4096 with 5904 left.
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // A regular file takes no write of nothing unless it can take no more.
        if (n == 0)
            return ENOSPC;
        done += n;
    }
    return 0;
}

void RegularFile::observeReads(const std::function<void(const QString &)> &observer) { readObserver = observer; }

void RegularFile::forceRenameFallback(bool force) { renameFallbackForced.store(force); }

QString RegularFile::reason(int error)
{
    return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

// Sixteen bytes a step, each step one wide multiplication of the bytes
// with the state, in two lanes so that the multiplications overlap.
quint64 contentHash(const char *data, size_t size)
{
    quint64 lane0 = hashKeys[0] ^ mix(quint64(size) ^ hashKeys[1], hashKeys[2]);
    quint64 lane1 = hashKeys[3] ^ lane0;
    const char *p = data;
    size_t left = size;
    for (; left >= 32; left -= 32, p += 32) {
        lane0 = mix(load64(p) ^ hashKeys[1], load64(p + 8) ^ lane0) ^ lane0;
        lane1 = mix(load64(p + 16) ^ hashKeys[2], load64(p + 24) ^ lane1) ^ lane1;
    }
    // The tail is hashed even when nothing is left. For 70 bytes the loop runs twice and 6 bytes
    // remain, padded with zeros; the size mixed into the starting state and the result tells that
    // padding from real zero bytes.
    char tail[32] = {};
    std::memcpy(tail, p, left);
    lane0 = mix(load64(tail) ^ hashKeys[1], load64(tail + 8) ^ lane0) ^ lane0;
    lane1 = mix(load64(tail + 16) ^ hashKeys[2], load64(tail + 24) ^ lane1) ^ lane1;
    return mix(lane0 ^ hashKeys[3], lane1 ^ hashKeys[0]) ^ quint64(size);
}

quint64 FileStamp::stateDigest() const
{
    // Inode, device and content hash stay out, so equal digests say nothing about identity:
    // compare with `sameFile` as well.
    return mix(quint64(size) ^ hashKeys[0], quint64(modifiedNs) ^ hashKeys[1])
        ^ mix(quint64(changedNs) ^ hashKeys[2], quint64(size) ^ hashKeys[3]);
}
