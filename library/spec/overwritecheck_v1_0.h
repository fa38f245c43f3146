// The look a store takes at the files a commit is about to replace: each
// must still hold what the store last read or wrote there, or nothing where
// it never had a file, unless the user allowed overwriting what stands there
// now. Another program may change any file at any moment, so a commit looks
// once before it stages and a last time right before its first rename.
//
// Invariants: a file where the store never had its object or letter is
// never overwritten; a change is asked about (or refused) again whenever a
// look finds something new since the user's answer; only the last look
// reads the bytes of a file whose times are too recent to tell, and what it
// finds changed stays changed for the looks that follow. The check keeps
// references to the store's tables and hooks, which outlive it.
#pragma once

#include "filestamptable.h"
#include "knownpaths.h"
#include "lettercommit.h"

#include <QDir>
#include <QStringList>

#include <functional>
#include <vector>

namespace spec {
namespace v1_0 {

class OverwriteCheck
{
public:
    // One file a commit replaces, and what the user allowed to stand there.
    struct Target
    {
        Target(const QString &relative, const char *writeError, bool inKnownLetter = false)
            : relative(relative)
            , writeError(writeError)
            , inKnownLetter(inKnownLetter)
        {
        }

        QString relative;           // the path relative to the data directory
        const char *writeError;
        // Its letter was on disk: a file there that this store never had is
        // another program's change, not another program's letter.
        bool inKnownLetter;
        bool allowed = false;       // the user allowed overwriting what was `seen`
        FileStamp seen;             // what was there when last looked at; invalid: nothing
    };

    // A check of the files below `dir` against what the store noted in
    // `stamps` and `paths` (through the notes below or its own), asking `confirmOverwrite` and running the test
    // hook `afterStaging` as the store's members of those names say.
    OverwriteCheck(const QDir &dir, FileStampTable &stamps, KnownPaths &paths,
                   const std::function<bool(const QStringList &changedFiles)> &confirmOverwrite,
                   const std::function<void()> &afterStaging);

    // Returns once every one of `targets` holds what this store last read or
    // wrote there, or nothing where it never had a file, or what the user
    // allowed to overwrite. Throws "exists on disk already" for a file where
    // its object or letter never was; asks about the others (each time a
    // look finds something new) when `mayAsk`, and throws when refused or
    // not asked.
    void confirmTargets(std::vector<Target> &targets, bool mayAsk);
    // Runs the test hook, then looks at `targets` a last time before their
    // first rename, refusing whatever changed since the first look.
    void lastLookBeforeRename(std::vector<Target> &targets);
    // The targets of a letter commit in `relativeDir`.
    std::vector<Target> letterTargets(const QString &relativeDir, const LetterCommit &commit) const;

    // Keeps what this store wrote: the files' paths and stamps, and the
    // letter directory of a letter.
    void noteWritten(const QString &relative, const FileStamp &stamp);
    void noteLetterWritten(const QString &relativeDir, const LetterCommit &commit);
    // Notes that this store renamed the file at `fromRelative` to `toRelative` (at `toPath`).
    void noteRenamed(const QString &fromRelative, const QString &toRelative, const QString &toPath);
    // Forgets the letter directory `relativeDir` and its files.
    void forgetLetter(const QString &relativeDir);

private:
    enum class Finding {
        Expected,   // what this store left there, nothing where it had nothing, or what the user allowed
        Changed,
        Removed,
        Foreign     // a file where its object or letter never was
    };

    const QDir &dir() const { return _dir; }
    // Returns what stands at `target`, noting it as `seen` when changed.
    // Only the `lastLook` before the renames reads the bytes of a file whose
    // times are too recent to tell (the first look trusts them, so that a
    // commit reads each file once); what it finds changed stays changed.
    Finding inspectTarget(Target &target, bool lastLook);
    // Returns true iff the file at `path`, stamped `now`, is the file this
    // store last read or wrote there, with its bytes; times too recent to
    // tell a rewrite are taken as they are when `trustRecentTimes`.
    bool isOurs(const QString &path, const FileStamp &now, bool trustRecentTimes);
    // Returns true iff what is at `path`, stamped `now` (invalid: nothing),
    // is still what was `seen` there.
    static bool isStill(const QString &path, const FileStamp &seen, const FileStamp &now);

    QDir _dir;
    FileStampTable &_stamps;
    KnownPaths &_paths;
    const std::function<bool(const QStringList &changedFiles)> &confirmOverwrite;
    const std::function<void()> &afterStaging;
};

} // namespace v1_0
} // namespace spec
