// DataDirLock: one editor at a time on a data directory. Two programs that
// both hold an edition in memory would each save their own copy over the
// other's, and the load's clean-up of leftover staged files could remove a
// file the other one is about to rename into place; so the lock is taken
// before anything is read and held until the directory is closed.
//
// The lock is a hidden file in the data directory that no load, save or
// clean-up ever touches. A lock left behind by a process of this host that
// no longer runs is taken over, and so is one that names no holder (empty
// or garbled) and that no process holds; a live holder's lock never goes
// stale, however old, nor does a readable one of another host, which may
// use the directory through a shared file system.
#pragma once

#include <QDir>

#include <memory>

class QLockFile;

class DataDirLock
{
public:
    // Takes the lock of the data directory `dir`, or throws
    // FrontendException "Data directory in use by another program" with who
    // holds it and that its lock file can be deleted if no program on that
    // host uses the directory; "Error locking data directory" when anything
    // but a file stands in the lock's place. A directory where no lock can
    // be created (one the user may only read) opens without it: nothing can
    // be saved there anyway.
    explicit DataDirLock(const QDir &dir);
    ~DataDirLock();

    DataDirLock(const DataDirLock &) = delete;
    DataDirLock &operator=(const DataDirLock &) = delete;

    // Returns true iff this object holds the lock.
    bool isLocked() const;

private:
    std::unique_ptr<QLockFile> _lock;
};
