#include "loadplan_v1_0.h"

#include "datadirlayout_v1_0.h"
#include "exception.h"
#include "failurereason.h"
#include "knownpaths.h"
#include "objectcategory_v1_0.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>

namespace spec {
namespace v1_0 {

namespace {

[[noreturn]] void fail(const QString &message) { throw FrontendException(message); }

QString latin1(const char *text) { return QString::fromLatin1(text); }

// What an entry that is not in the written form is refused with: both names
// when its written twin is there too, else the entry and its written form.
[[noreturn]] void failNotWritten(const char *what, const QString &entry, const QString &written, bool twinExists)
{
    if (twinExists)
        fail(QStringLiteral("Two entries give the same %1: %2 and %3").arg(latin1(what), entry, written));
    fail(QStringLiteral("%1 not named in its written form: %2 (written form: %3)")
             .arg(latin1(what).left(1).toUpper() + latin1(what).mid(1), entry, written));
}

bool isHidden(const QString &name) { return name.startsWith(QLatin1Char('.')); }

// The names of the store's own files among `listing`.
QStringList storeFiles(const DirectoryListing &listing)
{
    QStringList names;
    for (const DirectoryListing::Entry &entry : listing.entries()) {
        if (entry.type != RegularFile::Directory && layout::isStoreFile(entry.name))
            names << entry.name;
    }
    return names;
}

} // namespace

LoadPlan::LoadPlan(const DataDirAccess &dirs)
    : _dirs(QDir(dirs.dir().path()), _noDiskSteps)
{
}

namespace {

// Thrown through the walk when its feed was abandoned: no failure of the load's.
struct WalkStopped
{
};

} // namespace

// The categories in the order in which the store takes their ids.
void LoadPlan::walk()
{
    const auto closeFeed = qScopeGuard([this] {
        _feed.publish(_plan.size());
        _feed.close();
    });
    try {
        planObjects(persons);
        planObjects(locations);
        planObjects(bibliography);
        planLetters();
        planObjects(philComments);
        planObjects(histComments);
        planObjects(intro);
    } catch (const Exception &) {
        LoadTask failure;
        failure.kind = LoadTask::Failure;
        failure.failure = std::current_exception();
        _plan.push_back(std::move(failure));
    } catch (const WalkStopped &) {
    }
}

void LoadPlan::plan(LoadTask &&task)
{
    // Publishing each task would cost a lock of the feed each time.
    constexpr size_t publishEvery = 16;
    if (_feed.abandoned())
        throw WalkStopped();
    _objectFiles += task.kind == LoadTask::ObjectFile ? 1 : 0;
    _letters += task.kind == LoadTask::Letter ? 1 : 0;
    _plan.push_back(std::move(task));
    if (_plan.size() % publishEvery == 0)
        _feed.publish(_plan.size());
}

// A letter's files are planned by the worker that reads it: counted here as
// all of them.
size_t LoadPlan::countFiles(size_t &letterCount) const
{
    letterCount = _letters;
    return _objectFiles + _letters * letterFiles().size();
}

bool LoadPlan::enterForLoad(const QStringList &path, QDir &d) const
{
    d = dir();
    for (const QString &component : path) {
        const QFileInfo info(d.filePath(component));
        if (!info.exists() && !info.isSymLink())
            return false;
        if (info.isSymLink() || !info.isDir() || !info.isReadable() || !info.isExecutable() || !d.cd(component))
            fail(_dirs.fileError("Error reading directory", info.filePath(), DirectoryListing::refusalReason(info.filePath())));
    }
    return true;
}

// ---------------------------------------------------------------------------
// The walk

// A name that is no number is refused with `invalidError`, a number not
// written the way the store writes it with a refusal naming the entries.
quint64 LoadPlan::numberDirectory(const QString &dirPath, const DirectoryListing &siblings, const QString &name,
                                  const char *what, const char *invalidError) const
{
    quint64 number = 0;
    switch (layout::classifyNumberDirName(name, &number)) {
    case layout::EntryName::Written:
        return number;
    case layout::EntryName::Other: {
        const QString written = layout::numberDirName(number);
        failNotWritten(what, _dirs.shown(dirPath + name), _dirs.shown(dirPath + written), siblings.contains(written));
    }
    case layout::EntryName::Foreign:
        break;
    }
    fail(latin1(invalidError) + QStringLiteral(" (") + _dirs.shown(dirPath + name) + QLatin1Char(')'));
}

DirectoryListing LoadPlan::listForLoad(const DirectoryListing::Handle &dir, const QString &path) const
{
    DirectoryListing listing;
    int error = 0;
    if (!listing.read(dir, &error))
        fail(_dirs.fileError("Error reading directory", path, RegularFile::reason(error)));
    return listing;
}

DirectoryListing::Handle LoadPlan::openForLoad(const DirectoryListing::Handle &parent, const QString &parentPath,
                                               const QString &name) const
{
    int error = 0;
    DirectoryListing::Handle handle = DirectoryListing::open(parent->fd(), DirectoryListing::encodeName(name).constData(), &error);
    if (!handle)
        fail(_dirs.fileError("Error reading directory", parentPath + name, DirectoryListing::reason(error)));
    return handle;
}

// The data directory itself may lie behind links of the user's; nothing
// below it is entered through one.
DirectoryListing::Handle LoadPlan::openEntered(const QStringList &path) const
{
    const int top = ::open(QFile::encodeName(dir().path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        fail(_dirs.fileError("Error reading directory", dir().path(), RegularFile::reason(errno)));
    DirectoryListing::Handle handle = std::make_shared<const DirectoryListing::Open>(top);
    QString parentPath = dir().path() + QLatin1Char('/');
    for (const QString &component : path) {
        handle = openForLoad(handle, parentPath, component);
        parentPath += component + QLatin1Char('/');
    }
    return handle;
}

void LoadPlan::noteLeftovers(const QDir &d, const DirectoryListing &listing)
{
    const QStringList names = storeFiles(listing);
    if (!names.isEmpty())
        _recoveries.push_back({d, LetterCommit::inspect(d, names)});
}

namespace {

// Returns where the sections of an object file of `category` go, made once
// per category: every file of the plan points at it.
const PropertyTarget &propertyTargetOf(const ObjectCategory &category)
{
    const auto &categories = allCategories();
    static const std::vector<PropertyTarget> targets = [&categories] {
        std::vector<PropertyTarget> made;
        for (const ObjectCategory *c : categories)
            made.push_back({c->keys->objectDecl, c->keys->propertyEnum, c->hasSex, c->noun, c->internalErrorTag});
        return made;
    }();
    const auto found = std::find(categories.begin(), categories.end(), &category);
    Q_ASSERT_X(found != categories.end(), "propertyTargetOf", "not a category of the schema");
    return targets[size_t(found - categories.begin())];
}

} // namespace

void LoadPlan::planObjects(const ObjectCategory &category)
{
    const int types = category.keys->typeEnum ? int(category.keys->typeEnum->nEnumValues) : 1;
    for (int type = 0; type < types; ++type) {
        QDir d;
        const QStringList path = layout::objectDirPath(category.dirName, category.keys->typeEnum, type);
        if (!enterForLoad(path, d))
            continue;
        const QString dirPath = d.path() + QLatin1Char('/');
        const QString relativeDir = path.join(QLatin1Char('/')) + QLatin1Char('/');
        const DirectoryListing::Handle handle = openEntered(path);
        const DirectoryListing listing = listForLoad(handle, d.path());
        // A link is planned too: one standing under an object's name is
        // refused when read, never silently left out. A directory, FIFO,
        // socket or device holds no object's bytes and is left alone, as
        // are hidden files.
        for (const DirectoryListing::Entry &entry : listing.entries()) {
            if (isHidden(entry.name) || entry.type == RegularFile::Directory || entry.type == RegularFile::Other)
                continue;
            QString name;   // the object's, made again by the worker that reads it
            const layout::EntryName kind = layout::classifyObjectFileName(entry.name, &name);
            if (kind == layout::EntryName::Foreign)
                continue;
            if (kind == layout::EntryName::Other) {
                const QString written = layout::objectFileName(name);
                failNotWritten("object", _dirs.shown(dirPath + entry.name), _dirs.shown(dirPath + written), listing.contains(written));
            }
            LoadTask task;
            task.kind = LoadTask::ObjectFile;
            task.category = &category;
            task.type = category.keys->typeEnum ? type : -1;
            LoadFile &file = task.objectFile;
            file.dirPath = dirPath;
            file.name = entry.name;
            file.dir = handle;
            file.pathKey = KnownPaths::keyOf(relativeDir + entry.name);
            file.openError = category.openError;
            file.target = &propertyTargetOf(category);
            plan(std::move(task));
        }
        noteLeftovers(d, listing);
    }
}

// Returns the book or letter directories in `listing` (links to directories
// among them, refused when entered); hidden ones are left out.
std::vector<const DirectoryListing::Entry *> LoadPlan::numberDirectories(const QString &dirPath,
                                                                         const DirectoryListing &listing) const
{
    std::vector<const DirectoryListing::Entry *> directories;
    for (const DirectoryListing::Entry &entry : listing.entries()) {
        const bool directory = entry.type == RegularFile::Directory
            || (entry.type == RegularFile::Link
                && DirectoryListing::targetType(dirPath + entry.name) == RegularFile::Directory);
        if (directory && !isHidden(entry.name))
            directories.push_back(&entry);
    }
    return directories;
}

// Only directories named exactly as a removal or a new letter names them
// are the store's: a user's hidden folder that merely shares the prefix is
// left alone, as is everything in the letter root.
void LoadPlan::noteLetterRemains(const QString &bookPath, const DirectoryListing &letters)
{
    for (const DirectoryListing::Entry &entry : letters.entries()) {
        if (entry.type == RegularFile::Directory && layout::isLetterRemainsDirName(entry.name))
            _letterRemains << bookPath + entry.name;
    }
}

// A book or letter directory behind a symbolic link lies outside the data
// directory: refused, never followed.
void LoadPlan::refuseLink(const QString &parentPath, const DirectoryListing::Entry &entry) const
{
    if (entry.type == RegularFile::Link)
        fail(_dirs.fileError("Error reading directory", parentPath + entry.name, QStringLiteral("is a symbolic link")));
}

void LoadPlan::planLetters()
{
    QDir letterRoot;
    if (!enterForLoad({layout::letterRootName()}, letterRoot))
        return;
    const QString rootPath = letterRoot.path() + QLatin1Char('/');
    const DirectoryListing::Handle root = openEntered({layout::letterRootName()});
    rlimit descriptors{};
    _booksToHold = ::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 ? size_t(descriptors.rlim_cur / 2) : 0;
    const DirectoryListing books = listForLoad(root, letterRoot.path());
    for (const DirectoryListing::Entry *bookDir : numberDirectories(rootPath, books))
        planBook(root, rootPath, books, *bookDir);
}

// A book's directory stays open while its letters wait to be read, so that
// each is opened in the very directory that was listed; past as many books
// as half the descriptors a process may hold, each letter opens its book
// again by name, never through a link.
void LoadPlan::planBook(const DirectoryListing::Handle &root, const QString &rootPath, const DirectoryListing &books,
                        const DirectoryListing::Entry &bookDir)
{
    const QString &bookName = bookDir.name;
    const quint64 book = numberDirectory(rootPath, books, bookName, "book", "invalid book: directory is not a valid number");
    refuseLink(rootPath, bookDir);
    const DirectoryListing::Handle bookHandle = openForLoad(root, rootPath, bookName);
    const DirectoryListing letters = listForLoad(bookHandle, rootPath + bookName);
    LoadTask bookTask;
    bookTask.kind = LoadTask::Book;
    bookTask.number = book;
    plan(std::move(bookTask));
    const QString bookPath = rootPath + bookName + QLatin1Char('/');
    const QString bookRelative = layout::letterRootName() + QLatin1Char('/') + bookName + QLatin1Char('/');
    const bool held = _booksToHold > 0;
    _booksToHold -= held ? 1 : 0;
    const QByteArray bookEntry = held ? QByteArray() : DirectoryListing::encodeName(bookName);
    for (const DirectoryListing::Entry *letterDir : numberDirectories(bookPath, letters))
        planLetter(held ? bookHandle : root, bookEntry, bookPath, bookRelative, letters, *letterDir);
    noteLetterRemains(bookPath, letters);
}

// Listed and read by a worker: a letter that cannot be listed fails in its
// turn, when it is stored.
void LoadPlan::planLetter(const DirectoryListing::Handle &book, const QByteArray &bookEntry, const QString &bookPath,
                          const QString &bookRelative, const DirectoryListing &letters,
                          const DirectoryListing::Entry &letterDir)
{
    const QString &letterName = letterDir.name;
    const quint64 number = numberDirectory(bookPath, letters, letterName, "letter",
                                           "invalid letter: directory is not a valid number");
    refuseLink(bookPath, letterDir);
    LoadTask letterTask;
    letterTask.kind = LoadTask::Letter;
    letterTask.number = number;
    letterTask.letter = std::make_unique<LetterPart>();
    LetterPart &letter = *letterTask.letter;
    letter.path = bookPath + letterName;
    letter.relative = bookRelative + letterName;
    letter.book = book;
    letter.bookEntry = bookEntry;
    letter.entry = DirectoryListing::encodeName(letterName);
    plan(std::move(letterTask));
}

// ---------------------------------------------------------------------------
// Reading what the walk planned

void LoadPlan::readPlanned(LoadTask &task)
{
    if (task.kind == LoadTask::ObjectFile) {
        LoadFile &file = task.objectFile;
        QString objectName;
        layout::classifyObjectFileName(file.name, &objectName);
        task.classKey = classKey(*task.category->keys, task.type, objectName);
        readFile(file, file.dir->fd(), DirectoryListing::encodeName(file.name).constData());
        file.dir.reset();
    } else if (task.kind == LoadTask::Letter) {
        readLetter(task);
        task.letter->book.reset();
    }
}

// The bytes go into a buffer kept per thread: parsed and hashed, they are
// needed no longer. One grown past what a load's files need is given back.
void LoadPlan::readFile(LoadFile &file, int dir, const char *name)
{
    static thread_local QByteArray buffer;
    constexpr int keptBufferSize = 1 << 20;
    file.failure = FailureReason::capture([&] {
        file.file = RegularFile::readInto(dir, name, file.dirPath, file.name, RegularFile::maxReadableFileSize,
                                          buffer);
        if (file.file.kind == RegularFile::Regular)
            file.parsed = parseDataFile(file.kind, buffer, file.target ? *file.target : PropertyTarget());
    });
    if (buffer.capacity() > keptBufferSize)
        buffer = QByteArray();
}

// A letter file whose commit was interrupted after its record was complete
// is read from its staged file: the commit is finished after the load. A
// file the listing does not hold is skipped, as missing.
void LoadPlan::readLetter(LoadTask &task)
{
    LetterPart &letter = *task.letter;
    DirectoryListing::Handle book = letter.book;
    if (!letter.bookEntry.isEmpty())
        book = DirectoryListing::open(letter.book->fd(), letter.bookEntry.constData(), &letter.listError);
    const DirectoryListing::Handle dir = book ? DirectoryListing::open(book->fd(), letter.entry.constData(), &letter.listError) : nullptr;
    DirectoryListing listing;
    if (!dir || !listing.read(dir, &letter.listError))
        return;
    const QStringList ownFiles = storeFiles(listing);
    if (!ownFiles.isEmpty())
        letter.leftovers = LetterCommit::inspect(QDir(letter.path), ownFiles);
    const QString dirPath = letter.path + QLatin1Char('/');
    task.files.reserve(letterFiles().size());
    for (const LetterFile &letterFile : letterFiles())
        readLetterFile(task, dir, dirPath, listing, letterFile);
}

void LoadPlan::readLetterFile(LoadTask &task, const DirectoryListing::Handle &dir, const QString &dirPath,
                              const DirectoryListing &listing, const LetterFile &letterFile)
{
    const LetterPart &letter = *task.letter;
    const QString staged = letter.leftovers.stagedByTarget.value(letterFile.name);
    const QString fileName = staged.isEmpty() ? letterFile.name : staged;
    if (!listing.contains(fileName))
        return;
    LoadFile file;
    file.dirPath = dirPath;
    file.name = fileName;
    // A staged file read in place of its target becomes the target.
    file.pathKey = KnownPaths::keyOf(letter.relative + QLatin1Char('/') + letterFile.name);
    file.openError = letterFile.openError;
    file.kind = letterFile.kind;
    file.slot = letterFile.slot;
    file.target = &letterFile.target;
    readFile(file, dir->fd(), DirectoryListing::encodeName(fileName).constData());
    task.files.push_back(std::move(file));
}

} // namespace v1_0
} // namespace spec
