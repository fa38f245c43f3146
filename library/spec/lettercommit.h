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
    void writeRecord();
    // Step 2, calling `afterRename` with the count of renames done after each
    // one. With Synced, also step 3. Throws the failing file's write error;
    // the record and the staged files stay, so the next load completes it.
    void replace(StagedFile::Durability durability, const std::function<void(int)> &afterRename = nullptr);
    // Step 3.
    void finish();
    // The target path and write error of every file added.
    std::vector<std::pair<QString, const char *>> targets() const;
    // The stamp of every file written, as its target has it once the renames
    // are done.
    std::vector<FileStamp> stamps() const;
    // Destroying a commit whose renames have not begun removes its record and
    // staged files; the letter keeps its old files.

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

private:
    void writeRecord(StagedFile::Durability durability);
    [[noreturn]] void fail(const char *error, const QString &name, const QString &reason) const;

    struct Planned
    {
        QString name;
        QByteArray bytes;
        const char *openError;
        const char *writeError;
    };

    QDir _dir;
    QString _shownDir;
    std::vector<Planned> _planned;
    std::vector<std::unique_ptr<StagedFile>> _staged;
    QStringList _stagedNames;
    bool _recordWritten = false;
    bool _replacing = false;
};
