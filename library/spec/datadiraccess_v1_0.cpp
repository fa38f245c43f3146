#include "datadiraccess_v1_0.h"

#include "datadirlayout_v1_0.h"
#include "directorylisting.h"
#include "exception.h"
#include "filesync.h"
#include "regularfile.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace spec {
namespace v1_0 {

namespace {

[[noreturn]] void fail(const QString &message) { throw FrontendException(message); }

} // namespace

DataDirAccess::DataDirAccess(const QDir &dir, const std::function<void()> &afterDiskStep)
    : _dir(dir)
    , afterDiskStep(afterDiskStep)
{
}

QString DataDirAccess::shown(const QString &path) const { return layout::shownPath(dir().absolutePath(), path); }

QString DataDirAccess::fileError(const char *text, const QString &path, const QString &reason) const
{
    return layout::failureMessage(text, shown(path), reason);
}

QString DataDirAccess::systemError(const char *text, const QString &path) const
{
    return fileError(text, path, RegularFile::reason(errno));
}

// A symbolic link is never entered: what it points to lies outside the data
// directory.
bool DataDirAccess::enterOne(QDir &d, const QString &component, bool create, const char *createError,
                             const char *enterError) const
{
    const QString path = d.filePath(component);
    const RegularFile::Kind kind = RegularFile::inspect(path, nullptr);
    if (kind == RegularFile::Link) {
        if (create)
            fail(fileError(enterError, path, QStringLiteral("is a symbolic link")));
        return false;
    }
    if (d.cd(component))
        return true;
    if (!create)
        return false;
    if (kind != RegularFile::Missing)
        fail(fileError(enterError, path, QStringLiteral("not a directory")));
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0)
        fail(systemError(createError, path));
    if (!d.cd(component))
        fail(fileError(enterError, path, DirectoryListing::refusalReason(path)));
    return true;
}

// A missing file is no error, one that is still there afterwards is.
void DataDirAccess::removeFile(const QDir &d, const QString &fileName, const char *error) const
{
    const QString path = d.filePath(fileName);
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        fail(systemError(error, path));
}

void DataDirAccess::step() const
{
    if (afterDiskStep)
        afterDiskStep();
}

QDir DataDirAccess::enterCategoryDirs(const QStringList &names, bool &create) const
{
    QDir d = dir();
    for (const QString &name : names) {
        if (!enterOne(d, name, create, "Error creating category subdir", "Error entering category subdir")) {
            create = false;
            return d;
        }
    }
    create = true;
    return d;
}

QDir DataDirAccess::enterLetterDir(quint64 book, quint64 letter, bool &create) const
{
    const QStringList path = layout::letterDirPath(book, letter);
    QDir d = dir();
    const bool reached =
        enterOne(d, path.at(0), create, "Error creating letter subdir", "Error entering letter subdir")
        && enterOne(d, path.at(1), create, "Error creating book subdir", "Error entering book subdir")
        && enterOne(d, path.at(2), create, "Error creating letter subdir", "Error entering letter subdir");
    create = reached;
    return d;
}

// Not one step through a link, not even a look: what it points to lies
// outside the data directory.
void DataDirAccess::refuseLinkedLetterDirs(quint64 book, quint64 letter) const
{
    const char *const enterErrors[] = {"Error entering letter subdir", "Error entering book subdir",
                                       "Error entering letter subdir"};
    QString path = dir().path();
    const QStringList components = layout::letterDirPath(book, letter);
    for (int i = 0; i < components.size(); ++i) {
        path += QLatin1Char('/') + components.at(i);
        if (RegularFile::inspect(path, nullptr) == RegularFile::Link)
            fail(fileError(enterErrors[i], path, QStringLiteral("is a symbolic link")));
    }
}

// A letter whose directory is missing is a new one, built beside its number
// and renamed to it whole (LetterCommit). Nothing is made here: a commit
// refused before it stages leaves the disk as it was.
std::unique_ptr<LetterCommit> DataDirAccess::letterCommit(quint64 book, quint64 letter)
{
    const QStringList path = layout::letterDirPath(book, letter);
    const QString letterPath = dir().filePath(path.join(QLatin1Char('/')));
    if (RegularFile::inspect(letterPath, nullptr) == RegularFile::Missing)
        return std::make_unique<LetterCommit>(QDir(QFileInfo(letterPath).path()), path.at(2), shown(letterPath),
                                              [this] { step(); });
    makeBookDir(book);
    QDir d(QFileInfo(letterPath).path());
    enterOne(d, path.at(2), true, "Error creating letter subdir", "Error entering letter subdir");
    return std::make_unique<LetterCommit>(d, shown(d.absolutePath()));
}

// The letter root and the book directory a new letter goes into are made
// first, each durable before anything goes into it. An empty book directory
// loads as a book without letters.
void DataDirAccess::makeBookDir(quint64 book)
{
    const QStringList path = layout::letterDirPath(book, 0);
    QDir d = dir();
    enterMaking(d, path.at(0), "Error creating letter subdir", "Error entering letter subdir");
    enterMaking(d, path.at(1), "Error creating book subdir", "Error entering book subdir");
}

void DataDirAccess::enterMaking(QDir &d, const QString &component, const char *createError, const char *enterError) const
{
    const QString parent = d.absolutePath();
    const bool missing = RegularFile::inspect(d.filePath(component), nullptr) == RegularFile::Missing;
    enterOne(d, component, true, createError, enterError);
    if (!missing)
        return;
    step();
    if (!FileSync::syncDirectory(parent))
        fail(systemError(createError, d.absolutePath()));
}

// Anything in a letter's directory but its eight files and the store's own
// is another program's: a removal would hide it under a random name for good.
void DataDirAccess::refuseForeignEntries(const QString &letterPath) const
{
    if (RegularFile::inspect(letterPath, nullptr) != RegularFile::Directory)
        return;
    DirectoryListing listing;
    int error = 0;
    if (!listing.read(letterPath, &error))
        fail(fileError("Error removing letter file", letterPath, RegularFile::reason(error)));
    const QStringList letterFiles = layout::letterFileNames();
    QStringList foreign;
    for (const DirectoryListing::Entry &entry : listing.entries()) {
        const bool own = entry.type != RegularFile::Directory
            && (letterFiles.contains(entry.name) || layout::isStoreFile(entry.name));
        if (!own)
            foreign << shown(letterPath + QLatin1Char('/') + entry.name);
    }
    if (!foreign.isEmpty())
        fail(fileError("Error removing letter file", letterPath,
                       QStringLiteral("holds files that are not the letter's: ") + foreign.join(QStringLiteral(", "))));
}

// The letter goes in one step: its directory is renamed out of the book's
// listing under a hidden name, and from the sync of the book directory on
// the letter is gone, whatever happens next. What the hidden directory
// holds is removed afterwards; what is left of it the next load clears.
void DataDirAccess::removeLetterDir(const QDir &letterDir) const
{
    const QString letterPath = letterDir.absolutePath();
    QDir bookDir = letterDir;
    bookDir.cdUp();
    const QString hidden = bookDir.filePath(layout::removedLetterDirName(QRandomGenerator::global()->generate64()));
    if (std::rename(QFile::encodeName(letterPath).constData(), QFile::encodeName(hidden).constData()) != 0)
        fail(systemError("Error removing letter file", letterPath));
    step();
    if (!FileSync::syncDirectory(bookDir.absolutePath())) {
        const QString failure = systemError("Error removing letter file", letterPath);
        // Not known to last: the letter returns, so that memory and disk agree.
        std::rename(QFile::encodeName(hidden).constData(), QFile::encodeName(letterPath).constData());
        fail(failure);
    }
    step();
    LetterCommit::removeRemains(hidden, [this] { step(); });
}

} // namespace v1_0
} // namespace spec
