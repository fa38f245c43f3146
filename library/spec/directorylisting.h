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

    // Lists `path`, "." and ".." left out. Returns false iff it cannot be
    // opened or read; `error` is then errno.
    bool read(const QString &path, int *error = nullptr);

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
    std::vector<Entry> _entries;
};
