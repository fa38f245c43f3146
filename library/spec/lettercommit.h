// LetterCommit: replaces the eight files of a letter all or none, across a
// crash too. Annotations point at word numbers of the content, so a letter
// whose content is one version and whose annotations another would silently
// move every annotation.
//
// A commit runs in three steps:
//   1. stage: every file is written beside its target (a StagedFile), then a
//      commit record ".quodex-commit" that lists each staged file with its
//      target and ends with the line "end"; everything is on disk before
//      step 2 begins (synced here, or by the caller's file-system sync);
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
    explicit LetterCommit(const QDir &letterDir);
    ~LetterCommit();

    LetterCommit(const LetterCommit &) = delete;
    LetterCommit &operator=(const LetterCommit &) = delete;

    // Adds a file to write. REQUIRES: stage() not called yet.
    void add(const QString &fileName, const QByteArray &bytes, const char *openError, const char *writeError);
    // Step 1. Throws the failing file's error; the letter is untouched then.
    void stage(StagedFile::Durability durability);
    // Step 2, calling `afterRename` with the count of renames done after each
    // one. With Synced, also step 3. Throws the failing file's write error;
    // the record and the staged files stay, so the next load completes it.
    void replace(StagedFile::Durability durability, const std::function<void(int)> &afterRename = nullptr);
    // Step 3.
    void finish();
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
    // Reads what `letterDir` holds of unfinished commits; changes nothing.
    static Leftovers inspect(const QDir &letterDir);
    // Finishes the renames of a complete record, syncs the directory, and
    // removes the record and every other file of the store's own.
    // Returns false iff a rename or the sync failed.
    static bool recover(const QDir &letterDir, const Leftovers &leftovers);

private:
    struct Planned
    {
        QString name;
        QByteArray bytes;
        const char *openError;
        const char *writeError;
    };

    QDir _dir;
    std::vector<Planned> _planned;
    std::vector<std::unique_ptr<StagedFile>> _staged;
    QStringList _stagedNames;
    bool _recordWritten = false;
    bool _replacing = false;
};
