// RegularFile: reads and identifies the files of the data directory without
// ever following a symbolic link or blocking on a FIFO: a file is opened
// with O_NOFOLLOW | O_NONBLOCK and judged by fstat of the open descriptor,
// so that what is checked is what is read. A rename that must not replace
// what another program put in its place goes through renameNoReplace.
//
// A FileStamp tells whether a file is still the one this program last read
// or wrote: another program that rewrites it (in place or by renaming a new
// file over it) changes its size, modification time or inode.
#pragma once

#include <QByteArray>
#include <QString>

struct FileStamp
{
    qint64 size = -1;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;

    bool isValid() const { return size >= 0; }
};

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

    // Reads the file at `path` whole. A regular file larger than `maxSize`
    // is not read and gives ReadFailed, as does a read that fails or stops
    // short, so that a short read never passes for a short file.
    static Content read(const QString &path, qint64 maxSize);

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

    // Returns the system's text for `error`, empty for 0.
    static QString reason(int error);
};
