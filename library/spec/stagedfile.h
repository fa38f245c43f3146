// StagedFile: replaces one file of the data directory without ever leaving
// it truncated or half written. The new bytes go to a hidden temporary file
// beside the target (a name no loader lists: loaders skip hidden files and
// open letter files by their fixed names); only when every byte is written,
// synced when asked, and the file closed is it renamed over the target,
// which POSIX does atomically. A staged file that is never committed removes
// its temporary file when destroyed, unless it was kept for recovery.
//
// Several files can be staged first and committed afterwards, so that a
// group of files (a letter's eight) is replaced only when all of them could
// be written.
#pragma once

#include "regularfile.h"

#include <QDir>
#include <QString>

class QFile;

class StagedFile
{
public:
    enum Durability {
        Synced,     // each file is synced before it may replace its target
        Batched     // the caller syncs the whole file system instead
    };

    // Failures name the target as `shown` (its path as the user knows it).
    StagedFile(const QDir &dir, const QString &fileName, const QString &shown);
    ~StagedFile();

    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // Writes `bytes` to the temporary file. Throws FrontendException
    // `openError` when it cannot be created, `writeError` when any byte, the
    // sync or the close fails, each followed by the target and the reason;
    // the target is untouched either way.
    void stage(const QByteArray &bytes, Durability durability, const char *openError, const char *writeError);
    // Writes `bytes` as the target itself, created exclusively: for a file
    // in a directory that no one sees yet, which needs no rename to appear
    // whole. Throws as stage() does; a target not written whole is removed.
    void writeNew(const QByteArray &bytes, Durability durability, const char *openError, const char *writeError);
    // Renames the staged file over the target. Throws FrontendException
    // `writeError` when that fails; the target is then untouched.
    // REQUIRES: stage() succeeded.
    void commit(const char *writeError);
    // Leaves the temporary file in place for a later recovery.
    void keep() { _tempPath.clear(); }

    // The name of the temporary file in the target's directory; empty
    // before stage() and after commit().
    QString stagedName() const;
    QString targetName() const;
    QString targetPath() const { return _targetPath; }
    // The stamp of the staged file as written, with the hash of its bytes;
    // once it is committed, the target's as the rename left it (a rename
    // sets the status-change time), invalid if the target is another file
    // by then.
    FileStamp stamp() const { return _stamp; }
    // Takes the stamp of the target, which this file was just renamed over.
    void restamp();

private:
    void discard();
    // Writes `bytes` to the open `file`, which discard() removes on failure.
    void write(QFile &file, const QByteArray &bytes, Durability durability, const char *writeError);

    [[noreturn]] void fail(const char *error, const QString &reason) const;

    QString _targetPath;
    QString _shown;
    QString _tempPath;
    FileStamp _stamp;
};
