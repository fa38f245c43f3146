// FileSync: makes what was written to the data directory reach the disk, so
// that a save that returned survives a power cut. A file's bytes are synced
// before it replaces another, and a directory after names in it changed.
//
// A fault can be injected for tests: the n-th sync from then on fails as if
// the disk had refused it.
#pragma once

#include <QString>

#include <functional>

class QFileDevice;

namespace FileSync {

// Each returns false with errno set when the sync failed.

// Returns true iff the bytes of the open `file` are on disk.
bool syncFile(QFileDevice &file);
// Returns true iff the entries of the directory at `path` are on disk.
bool syncDirectory(const QString &path);
// Returns true iff everything written to the file system holding `path` is on disk.
bool syncFileSystem(const QString &path);

// Makes the `n`-th sync from now fail (1: the next one); 0 clears it.
void failSyncAfter(int n);
// Returns the number of syncs asked for since the process started.
quint64 syncCount();
// For tests: `observer` runs before each sync from now on, so that a test
// can see what a power cut at that moment would keep; null clears it.
void observeSyncs(const std::function<void()> &observer);

} // namespace FileSync
