// RegularFile: reads and identifies the files of the data directory without
// ever following a symbolic link or blocking on a FIFO: a file is opened
// with O_NOFOLLOW | O_NONBLOCK and judged by fstat of the open descriptor,
// so that what is checked is what is read. A rename that must not replace
// what another program put in its place goes through renameNoReplace.
//
// A FileStamp tells whether a file is still the one this program last read
// or wrote: another program that rewrites it (in place or by renaming a new
// file over it) changes its size, modification or status-change time, or
// inode. The status-change time cannot be set back (`touch -r` and `cp -p`
// set the modification time only), but a rewrite within one tick of a coarse
// clock keeps both times; so a stamp also holds a hash of the bytes, and
// times taken too soon after they were set to tell such a rewrite leave the
// judgement to that hash.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <limits>

struct FileStamp
{
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;       // the status-change time
    quint64 inode = 0;
    quint64 device = 0;
    quint64 hash = 0;           // the hash of the bytes read or written, 0 when not known
    // True iff the times were taken so long after they were set that any
    // later write shows in them, whatever the file system's tick.
    bool settled = false;

    bool isValid() const { return size >= 0; }
    bool sameFile(const FileStamp &other) const { return device == other.device && inode == other.inode; }
    // Returns a digest of the size and both times: equal iff they are, for any
    // count of files one store meets.
    quint64 stateDigest() const;

    // Times within this of the moment they were taken are not trusted:
    // longer than the tick of any file system a data directory may lie on
    // (two seconds for FAT).
    static constexpr qint64 settleNs = 3000000000LL;
};

// Returns a 64-bit hash of `size` bytes at `data`, fast enough to run over
// every byte a load reads.
quint64 contentHash(const char *data, size_t size);
inline quint64 contentHash(const QByteArray &bytes) { return contentHash(bytes.constData(), size_t(bytes.size())); }

class RegularFile
{
public:
    enum Kind {
        Missing,        // nothing under that name
        Regular,
        Directory,
        Link,           // a symbolic link, never followed
        Other,          // a FIFO, socket or device
        OpenFailed,     // there, but could not be opened or inspected
        ReadFailed      // opened, but could not be read whole
    };

    struct Content
    {
        Kind kind = Missing;
        QByteArray bytes;   // set iff kind == Regular
        FileStamp stamp;    // set iff kind == Regular
        int error = 0;      // the errno of a failure, 0 when none was given
    };

    // Reads the file at `path` whole, its stamp with the hash of its bytes.
    // A regular file larger than `maxSize`
    // is not read and gives ReadFailed, as does a read that fails or stops
    // short, so that a short read never passes for a short file.
    static Content read(const QString &path, qint64 maxSize);
    // As read, for the file `name` in the directory open as `dir` (AT_FDCWD:
    // `name` is a path), a link at its end not followed; its bytes go into
    // `bytes`, reusing its buffer, and Content::bytes stays empty, so that a
    // load reads thousands of files with neither a path walk nor an
    // allocation for each. `dirPath` followed by `fileName` names the file to
    // the observer, joined only when there is one.
    static Content readInto(int dir, const char *name, const QString &dirPath, const QString &fileName, qint64 maxSize,
                            QByteArray &bytes);
    // The largest file a store reads whole: what one QByteArray can hold.
    static constexpr qint64 maxReadableFileSize = std::numeric_limits<int>::max() - 4096;

    // Returns what is at `path` without following a link; `stamp` is set
    // for a regular file.
    static Kind inspect(const QString &path, FileStamp *stamp);

    // Returns the stamp of the open descriptor `fd`, or an invalid stamp.
    static FileStamp stampOf(int fd);

    // Returns the kind of a file of mode `mode` (st_mode).
    static Kind kindOfMode(unsigned mode);

    // Renames `from` to `to` unless something is at `to` already (EEXIST
    // then). Returns 0 on success, -1 with errno set otherwise.
    static int renameNoReplace(const QString &from, const QString &to);

    // Writes all `size` bytes at `data` to the open descriptor `fd`. Returns 0
    // on success, otherwise the errno of the write that failed, also after
    // part of the bytes went out (a full disk, a file-size limit).
    static int writeAll(int fd, const char *data, qint64 size);

    // Returns the system's text for `error`, empty for 0.
    static QString reason(int error);

    // For tests: `observer` runs before each read with the file's path, so
    // that a test can have reading one file fail as a machine out of memory
    // would; null clears it. Set it only while no read runs.
    static void observeReads(const std::function<void(const QString &path)> &observer);
    // For tests: makes renameNoReplace take the way of a file system without
    // RENAME_NOREPLACE (as the test machine's file system has it) while `force`.
    static void forceRenameFallback(bool force);
};
