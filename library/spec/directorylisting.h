// DirectoryListing: the entries of one directory of the data directory, read
// with getdents64 into a buffer kept per thread and typed from their d_type,
// so that a load lists a directory once, stats nothing it does not have to
// and allocates little more than the entries' names.
//
// The order is the one QDir gives by default (names compared case-blind,
// entries that compare equal in the order the directory returned them),
// because the order in which a load meets objects decides their ids.
#pragma once

#include "regularfile.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class DirectoryListing
{
public:
    // Regular, Directory, Link or Other (a FIFO, socket or device).
    using Type = RegularFile::Kind;

    struct Entry
    {
        QString name;
        Type type;
    };

    // An open directory, closed when its last holder lets it go: a load
    // opens each of its directories once, lists it through the descriptor
    // and opens what it holds relative to it, so that a directory renamed
    // or replaced by a link after it was listed is never read through.
    class Open
    {
    public:
        explicit Open(int fd) : _fd(fd) {}
        ~Open();
        Open(const Open &) = delete;
        Open &operator=(const Open &) = delete;
        int fd() const { return _fd; }

    private:
        const int _fd;
    };
    using Handle = std::shared_ptr<const Open>;

    // Opens the directory `name` in the directory open as `parent`
    // (AT_FDCWD: `name` is a path) without following a link at its end.
    // Returns null iff that fails, with `error` set to errno, ELOOP when a
    // link stands there.
    static Handle open(int parent, const char *name, int *error);
    // Returns why a directory failed to open or list with `error`.
    static QString reason(int error);
    // As QFile::decodeName of the `length` bytes at `name` and QFile::encodeName:
    // an ASCII name, as the store's own are, skips the locale's codec, which
    // costs more than the rest of listing it.
    static QString decodeName(const char *name, int length);
    static QByteArray encodeName(const QString &name);

    // Lists `path`, "." and ".." left out. Returns false iff it cannot be
    // opened or read; `error` is then errno.
    bool read(const QString &path, int *error = nullptr);
    // As read, for the directory open as `dir`.
    // REQUIRES: nothing listed `dir` before (a listing starts where the
    // descriptor stands).
    bool read(const Handle &dir, int *error = nullptr);

    const std::vector<Entry> &entries() const { return _entries; }
    // Returns true iff an entry is called `name`.
    bool contains(const QString &name) const;
    // Returns why the directory at `path` cannot be entered and listed: "is a
    // symbolic link", or the system's reason ("Not a directory", "Permission
    // denied", ...); empty when nothing stands in the way.
    static QString refusalReason(const QString &path);
    // Returns the type of the link's target at `path`, Other when there is none.
    static Type targetType(const QString &path);

    // For tests: `observer` runs inside the listing after each entry is
    // typed, with its name, so that a test can make a call there fail as
    // typing an entry may (an lstat of an entry another program removed
    // meanwhile); null clears it.
    static void observeEntries(const std::function<void(const QString &name)> &observer);

private:
    bool readOpen(int fd, int *error);

    std::vector<Entry> _entries;
};
