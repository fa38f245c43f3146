#include "overwritecheck_v1_0.h"

#include "datadirlayout_v1_0.h"
#include "exception.h"
#include "regularfile.h"

#include <QFileInfo>

namespace spec {
namespace v1_0 {

namespace {

[[noreturn]] void fail(const QString &message) { throw FrontendException(message); }

} // namespace

OverwriteCheck::OverwriteCheck(const QDir &dir, FileStampTable &stamps, KnownPaths &paths,
                               const std::function<bool(const QStringList &changedFiles)> &confirmOverwrite,
                               const std::function<void()> &afterStaging)
    : _dir(dir)
    , _stamps(stamps)
    , _paths(paths)
    , confirmOverwrite(confirmOverwrite)
    , afterStaging(afterStaging)
{
}

std::vector<OverwriteCheck::Target> OverwriteCheck::letterTargets(const QString &relativeDir, const LetterCommit &commit) const
{
    const bool letterKnown = _paths.contains(relativeDir);
    std::vector<Target> targets;
    bool fileKnown = false;
    for (const auto &target : commit.targets()) {
        targets.push_back({relativeDir + QLatin1Char('/') + QFileInfo(target.first).fileName(), target.second, letterKnown});
        fileKnown = fileKnown || _paths.contains(targets.back().relative);
    }
    // A letter read from an empty directory has no file to miss: its
    // directory stands for it.
    if (letterKnown && !fileKnown)
        targets.push_back({relativeDir, targets.front().writeError, true});
    return targets;
}

bool OverwriteCheck::isOurs(const QString &path, const FileStamp &now, bool trustRecentTimes)
{
    // With new times, the same file may still hold the same bytes (touched,
    // or renamed away and back): nothing of anyone's is lost by writing it.
    quint64 hash = 0;
    const FileStampTable::Match match = _stamps.match(now, &hash);
    if (match == FileStampTable::Unchanged || (match == FileStampTable::UnchangedIfHashIs && trustRecentTimes))
        return true;
    if (match == FileStampTable::Changed && hash == 0)
        return false;
    const RegularFile::Content file = RegularFile::read(path, RegularFile::maxReadableFileSize);
    if (file.kind != RegularFile::Regular || !file.stamp.sameFile(now) || !FileStampTable::sameHash(hash, file.stamp.hash))
        return false;
    // Its bytes are ours: from times settled since, they alone tell.
    _stamps.note(file.stamp);
    return true;
}

bool OverwriteCheck::isStill(const QString &path, const FileStamp &seen, const FileStamp &now)
{
    if (!seen.isValid() || !now.isValid())
        return seen.isValid() == now.isValid();
    if (!seen.sameFile(now) || seen.stateDigest() != now.stateDigest())
        return false;
    if (seen.settled)
        return true;
    const RegularFile::Content file = RegularFile::read(path, RegularFile::maxReadableFileSize);
    return file.kind == RegularFile::Regular && file.stamp.sameFile(now) && file.stamp.hash == seen.hash;
}

OverwriteCheck::Finding OverwriteCheck::inspectTarget(Target &target, bool lastLook)
{
    const QString path = dir().filePath(target.relative);
    FileStamp now;
    const RegularFile::Kind kind = RegularFile::inspect(path, &now);
    // Anything but a regular file is refused by the write itself.
    if (kind != RegularFile::Regular && kind != RegularFile::Missing)
        return Finding::Expected;
    if (target.allowed && isStill(path, target.seen, now))
        return Finding::Expected;
    const bool known = _paths.contains(target.relative);
    if (kind == RegularFile::Missing) {
        target.seen = FileStamp();
        return known ? Finding::Removed : Finding::Expected;
    }
    if (!known && !target.inKnownLetter)
        return Finding::Foreign;
    if (known && isOurs(path, now, !lastLook))
        return Finding::Expected;
    // Seen only by its bytes, a change would pass the next first look.
    if (lastLook)
        _stamps.distrust(now);
    // What the user is asked about, with the hash of its bytes, so that the
    // next look tells whether it is still what they allowed.
    const RegularFile::Content file = RegularFile::read(path, RegularFile::maxReadableFileSize);
    target.seen = file.kind == RegularFile::Regular ? file.stamp : now;
    return Finding::Changed;
}

void OverwriteCheck::confirmTargets(std::vector<Target> &targets, bool mayAsk)
{
    for (;;) {
        std::vector<Target *> changed;
        Finding first = Finding::Expected;
        for (Target &target : targets) {
            const Finding finding = inspectTarget(target, !mayAsk);
            if (finding == Finding::Foreign)
                fail(layout::failureMessage(target.writeError, layout::shownFile(target.relative),
                                            QStringLiteral("exists on disk already")));
            if (finding == Finding::Expected)
                continue;
            if (changed.empty())
                first = finding;
            changed.push_back(&target);
        }
        if (changed.empty())
            return;
        QStringList paths;
        for (const Target *target : changed)
            paths << layout::shownFile(target->relative);
        if (!mayAsk || !confirmOverwrite || !confirmOverwrite(paths)) {
            fail(layout::failureMessage(changed.front()->writeError, layout::shownFile(changed.front()->relative),
                                        first == Finding::Removed ? QStringLiteral("removed from disk since it was read")
                                                                  : QStringLiteral("changed on disk since it was read")));
        }
        for (Target *target : changed)
            target->allowed = true;
    }
}

// No question here: a letter's commit record is on disk by now, and a crash
// while the user ponders would have the next load finish the commit over
// the change. Saving again asks.
void OverwriteCheck::lastLookBeforeRename(std::vector<Target> &targets)
{
    if (afterStaging)
        afterStaging();
    confirmTargets(targets, false);
}


void OverwriteCheck::noteWritten(const QString &relative, const FileStamp &stamp)
{
    _stamps.note(stamp);
    _paths.insert(relative);
}

void OverwriteCheck::noteLetterWritten(const QString &relativeDir, const LetterCommit &commit)
{
    _paths.insert(relativeDir);
    const std::vector<FileStamp> stamps = commit.stamps();
    const auto targets = commit.targets();
    for (size_t i = 0; i < targets.size(); ++i)
        noteWritten(relativeDir + QLatin1Char('/') + QFileInfo(targets[i].first).fileName(), stamps[i]);
}

void OverwriteCheck::forgetLetter(const QString &relativeDir)
{
    _paths.remove(relativeDir);
    for (const QString &name : layout::letterFileNames())
        _paths.remove(relativeDir + QLatin1Char('/') + name);
}

// Known by its new name from now on, with the times the rename gave it.
void OverwriteCheck::noteRenamed(const QString &fromRelative, const QString &toRelative, const QString &toPath)
{
    _paths.remove(fromRelative);
    _paths.insert(toRelative);
    FileStamp renamed;
    if (RegularFile::inspect(toPath, &renamed) == RegularFile::Regular)
        _stamps.noteRenamed(renamed);
}

} // namespace v1_0
} // namespace spec
