// LetterCommit: replaces the eight files of a letter all or none, across a
// crash too. Annotations point at word numbers of the content, so a letter
// whose content is one version and whose annotations another would silently
// move every annotation.
//
// A commit runs in three steps:
//   1. stage: every file is written beside its target (a StagedFile), then a
//      commit record ".quodex-commit" that lists each staged file with its
//      target and ends with the line "end"; everything is on disk before
//      step 2 begins. Synced here file by file; batched, the caller syncs the
//      file system once the files are staged, then has the record written,
//      and syncs again, so that no record is ever on disk before its files;
//   2. replace: each staged file is renamed over its target, then the
//      directory is synced;
//   3. finish: the record is removed.
// A crash before the record is complete leaves the old files and some staged
// ones: recovery drops the staged files. A crash after leaves a complete
// record: recovery finishes the renames whose staged file is still there.
// Either way the letter is wholly old or wholly new.
//
// A new letter, whose directory does not exist yet, appears whole or not at
// all: its files are written into a hidden directory of its book (staging:
// no record), which replace renames to the letter's number without
// replacing anything; a crash leaves that hidden directory, which the next
// load clears away. Each file keeps the inode and bytes it was written with.
#pragma once

#include "stagedfile.h"

#include <QDir>
#include <QMap>

#include <functional>
#include <memory>
#include <vector>

class LetterCommit
{
public:
    // Failures name files by `shownDir` (the letter directory as the user
    // knows it) and their names.
    LetterCommit(const QDir &letterDir, const QString &shownDir);
    // A commit that creates the letter directory `letterName` in `bookDir`;
    // `afterStep` (may be null) runs after each change on disk, so that a
    // test can see the directory as a crash would leave it.
    LetterCommit(const QDir &bookDir, const QString &letterName, const QString &shownDir,
                 const std::function<void()> &afterStep);
    ~LetterCommit();

    LetterCommit(const LetterCommit &) = delete;
    LetterCommit &operator=(const LetterCommit &) = delete;

    // Adds a file to write. REQUIRES: stage() not called yet.
    void add(const QString &fileName, const QByteArray &bytes, const char *openError, const char *writeError);
    // Step 1. Throws the failing file's error; the letter is untouched then.
    // Batched, it stages the files only: the record follows with writeRecord
    // once the caller made the staged files durable.
    void stage(StagedFile::Durability durability);
    // The record of a batched commit. REQUIRES: stage(Batched) succeeded.
    // The record's failures are "Error writing letter commit record", a
    // directory that could not be synced "Error syncing letter directory".
    void writeRecord();
    // Step 2, calling `afterRename` with the count of renames done after each
    // one. With Synced, also step 3. Throws the failing file's write error;
    // the record and the staged files stay, so the next load completes it.
    // A new letter whose directory another program made meanwhile is
    // refused with "Error creating letter subdir" and "exists on disk
    // already"; its hidden directory goes with the commit.
    void replace(StagedFile::Durability durability, const std::function<void(int)> &afterRename = nullptr);
    // Step 3.
    void finish();
    // The letter's directory.
    QString letterPath() const { return _letterDir.absolutePath(); }
    // The target path and write error of every file added.
    std::vector<std::pair<QString, const char *>> targets() const;
    // The stamp of every file written, as its target has it once the renames
    // are done.
    std::vector<FileStamp> stamps() const;
    // Destroying a commit whose renames have not begun removes its record and
    // staged files; the letter keeps its old files. A new letter's hidden
    // directory that was never renamed into place goes with it.

    // What a letter directory holds of unfinished commits.
    struct Leftovers
    {
        // Targets and their staged files still waiting, from a complete record.
        QMap<QString, QString> stagedByTarget;
        // Every file of the store's own in the directory.
        QStringList storeFiles;
        bool isEmpty() const { return storeFiles.isEmpty(); }
    };
    // Reads what `letterDir` holds of unfinished commits, given the names of
    // the store's own files in it (from its listing); changes nothing.
    static Leftovers inspect(const QDir &letterDir, const QStringList &storeFiles);
    // Finishes the renames of a complete record, syncs the directory, and
    // removes the record and every other file of the store's own.
    // Returns false iff a rename or the sync failed.
    static bool recover(const QDir &letterDir, const Leftovers &leftovers);

    // Removes what the store puts into the directory at `path`, a letter's
    // or the hidden one a removed or new letter leaves: the eight files and
    // the store's own, calling `afterEach` after each. Anything else stays,
    // and so does the directory then: what another program keeps there is
    // not the store's to remove. Returns true iff the directory is gone.
    static bool removeRemains(const QString &path, const std::function<void()> &afterEach = nullptr);

private:
    void writeRecord(StagedFile::Durability durability);
    // Stage and replace of a new letter.
    void build(StagedFile::Durability durability);
    void place(StagedFile::Durability durability, const std::function<void(int)> &afterRename);
    void step() const;
    [[noreturn]] void fail(const char *error, const QString &name, const QString &reason) const;

    struct Planned
    {
        QString name;
        QByteArray bytes;
        const char *openError;
        const char *writeError;
    };

    // Where the files are written: the letter's directory, or for a new
    // letter its hidden one until it is renamed into place.
    QDir _dir;
    QDir _letterDir;
    QString _shownDir;
    bool _creating = false;
    QString _buildPath;                 // the hidden directory while it exists
    std::function<void()> _afterStep;
    std::vector<Planned> _planned;
    std::vector<std::unique_ptr<StagedFile>> _staged;
    QStringList _stagedNames;
    bool _recordWritten = false;
    bool _replacing = false;
};
