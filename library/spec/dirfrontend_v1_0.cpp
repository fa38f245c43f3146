#include "dirfrontend_v1_0.h"

#include "base32.h"
#include "datadirlayout_v1_0.h"
#include "datafilereaders_v1_0.h"
#include "datafilewriters_v1_0.h"
#include "failurereason.h"
#include "filesync.h"
#include "inorderpipeline.h"
#include "keys_v1_0.h"
#include "lettercommit.h"
#include "spec_v1_0.h"

#include <QBuffer>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace spec {
namespace v1_0 {

using namespace anon_value;

// What the directory adds to the keys of each object category: where its
// files live and the words of their messages.
struct ObjectCategory
{
    const char *dirName;
    const ObjectKeys *keys;
    bool hasSex;
    const char *openError;
    const char *noun;               // names the category in messages
    const char *internalErrorTag;
};

namespace {

const ObjectCategory persons = {"person", &personKeys, true, "Error opening person file", "person", "(internal error)"};
const ObjectCategory locations = {"location", &locationKeys, false, "Error opening location file", "location",
                                  "(internal)"};
const ObjectCategory bibliography = {"bibliography", &bibliographyKeys, false, "Error opening bibliography file",
                                     "bibliography", "(internal)"};
const ObjectCategory philComments = {"phil-comment", &philCommentKeys, false, "Error opening philological comment file",
                                     "philological comment", "(internal error)"};
const ObjectCategory histComments = {"hist-comment", &histCommentKeys, false, "Error opening historical comment file",
                                     "historical comment", "(internal error)"};
const ObjectCategory intro = {"intro", &introKeys, false, "Error opening intro file", "intro", "(internal error)"};

// Returns the category whose class key is declared by `classDecl`, or null.
const ObjectCategory *categoryOf(const KeyDecl *classDecl)
{
    for (const ObjectCategory *category : {&persons, &locations, &bibliography, &philComments, &histComments, &intro}) {
        if (classDecl == category->keys->classDecl)
            return category;
    }
    return nullptr;
}

// The largest file a load reads: what one QByteArray can hold.
constexpr qint64 maxReadableFileSize = std::numeric_limits<int>::max() - 4096;

[[noreturn]] void fail(const char *message) { throw FrontendException(QString::fromLatin1(message)); }

[[noreturn]] void fail(const QString &message) { throw FrontendException(message); }

QString latin1(const char *text) { return QString::fromLatin1(text); }

// Returns the name field of a class key: its last field.
unsigned nameField(const KeyDecl *classDecl) { return classDecl->nFields - 1; }

const value_ObjectRef *objectRef(const Value *value)
{
    const auto *ref = dynamic_cast<const value_ObjectRef *>(value);
    if (!ref)
        fail("invalid value type requested");
    if (ref->id == 0)
        fail("invalid object id");
    return ref;
}


} // namespace

// One file a commit replaces, and what the user allowed to stand there.
struct DirFrontend::Target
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

enum class DirFrontend::Finding {
    Expected,   // what this store left there, nothing where it had nothing, or what the user allowed
    Changed,
    Removed,
    Foreign     // a file where its object or letter never was
};

// What saveAll has staged and not yet put in place.
struct DirFrontend::SaveBatch
{
    struct Object
    {
        std::unique_ptr<StagedFile> file;
        const char *writeError;
        QString relative;
    };
    struct Letter
    {
        std::unique_ptr<LetterCommit> commit;
        QString relativeDir;
    };
    std::vector<Object> objects;
    std::vector<Letter> letters;
    // Every file to be replaced, looked at again before the first rename.
    std::vector<Target> targets;
};

// The store's own files an unfinished save left in one directory.
struct DirFrontend::Recovery
{
    QDir dir;
    LetterCommit::Leftovers leftovers;
};

DirFrontend::DirFrontend(const QDir &dir)
    : AbstractDirFrontend(&spec::v1_0::metaSpec, dir)
    , loadWorkers(InOrderPipeline::defaultWorkers())
{
}

DirFrontend::~DirFrontend() = default;

QString DirFrontend::shown(const QString &path) const { return layout::shownPath(dir().absolutePath(), path); }

QString DirFrontend::fileError(const char *text, const QString &path, const QString &reason) const
{
    return layout::failureMessage(text, shown(path), reason);
}

QString DirFrontend::systemError(const char *text, const QString &path) const
{
    return fileError(text, path, RegularFile::reason(errno));
}

// A symbolic link is never entered: what it points to lies outside the data
// directory.
bool DirFrontend::enterOne(QDir &d, const QString &component, bool create, const char *createError,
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
void DirFrontend::removeFile(const QDir &d, const QString &fileName, const char *error) const
{
    const QString path = d.filePath(fileName);
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        fail(systemError(error, path));
}

void DirFrontend::step() const
{
    if (afterDiskStep)
        afterDiskStep();
}

// ---------------------------------------------------------------------------
// Directories

QDir DirFrontend::enterCategoryDir(const QString &name, bool &create) const
{
    return enterCategoryDirs(QStringList{name}, create);
}

QDir DirFrontend::enterCategoryDirs(const QStringList &names, bool &create) const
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

QDir DirFrontend::enterLetterDir(quint64 book, quint64 letter, bool &create) const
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
void DirFrontend::refuseLinkedLetterDirs(quint64 book, quint64 letter) const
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

bool DirFrontend::enterForLoad(const QStringList &path, QDir &d) const
{
    d = dir();
    for (const QString &component : path) {
        const QFileInfo info(d.filePath(component));
        if (!info.exists() && !info.isSymLink())
            return false;
        if (info.isSymLink() || !info.isDir() || !info.isReadable() || !info.isExecutable() || !d.cd(component))
            fail(fileError("Error reading directory", info.filePath(), DirectoryListing::refusalReason(info.filePath())));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Loading

namespace {

// What an entry that is not in the written form is refused with: both names
// when its written twin is there too, else the entry and its written form.
[[noreturn]] void failNotWritten(const char *what, const QString &entry, const QString &written, bool twinExists)
{
    if (twinExists)
        fail(QStringLiteral("Two entries give the same %1: %2 and %3").arg(latin1(what), entry, written));
    fail(QStringLiteral("%1 not named in its written form: %2 (written form: %3)")
             .arg(latin1(what).left(1).toUpper() + latin1(what).mid(1), entry, written));
}

} // namespace

// A load runs in two passes. The walk lists the directories in the load's
// order and plans one task per book, letter and file; then worker threads
// read and parse the files while this thread puts each task's result into
// the store strictly in plan order. Ids, refusals and messages are those of
// reading everything one by one: a walk that fails plans its failure as a
// task, which is met only after everything planned before it.
void DirFrontend::loadAll()
{
    _recoveries.clear();
    _letterRemains.clear();
    _stamps.clear();
    _paths.clear();
    _plan.clear();
    struct PlanScope
    {
        std::vector<LoadTask> &plan;
        ~PlanScope() { std::vector<LoadTask>().swap(plan); }
    } scope{_plan};
    try {
        loadPersons();
        loadLocations();
        loadBibliography();
        loadLetters();
        loadPhilComments();
        loadHistComments();
        loadIntro();
    } catch (const Exception &) {
        LoadTask failure;
        failure.kind = LoadTask::Failure;
        failure.failure = std::current_exception();
        _plan.push_back(std::move(failure));
    }
    // A letter's files are planned by the worker that reads it: counted
    // here as all of them.
    size_t fileCount = 0;
    size_t letterCount = 0;
    for (const LoadTask &task : _plan) {
        fileCount += task.files.size();
        letterCount += task.kind == LoadTask::Letter ? 1 : 0;
    }
    fileCount += letterCount * letterFiles().size();
    _stamps.reserve(fileCount);
    _paths.reserve(fileCount + letterCount);
    quint64 bookId = 0;
    InOrderPipeline::run(
        _plan.size(), loadWorkers, 256, [this](size_t index) { readPlanned(_plan[index]); },
        [&](size_t index) {
            storePlanned(_plan[index], bookId);
            _plan[index] = LoadTask();
        });
    finishRecovery();
}

void DirFrontend::loadPersons() { planObjects(persons); }
void DirFrontend::loadLocations() { planObjects(locations); }
void DirFrontend::loadBibliography() { planObjects(bibliography); }
void DirFrontend::loadPhilComments() { planObjects(philComments); }
void DirFrontend::loadHistComments() { planObjects(histComments); }
void DirFrontend::loadIntro() { planObjects(intro); }

// Runs only after a whole load succeeded, so that a failed load changes nothing.
void DirFrontend::finishRecovery()
{
    std::vector<Recovery> recoveries;
    recoveries.swap(_recoveries);
    for (const Recovery &r : recoveries) {
        if (!LetterCommit::recover(r.dir, r.leftovers))
            fail(QStringLiteral("Error finishing an interrupted save in ") + shown(r.dir.absolutePath()));
        for (auto it = r.leftovers.stagedByTarget.cbegin(); it != r.leftovers.stagedByTarget.cend(); ++it) {
            FileStamp renamed;
            if (RegularFile::inspect(r.dir.filePath(it.key()), &renamed) == RegularFile::Regular)
                _stamps.noteRenamed(renamed);
        }
    }
    // What a removal left is gone as a letter already; failing to clear it
    // away costs nothing but space.
    for (const QString &path : std::exchange(_letterRemains, {}))
        LetterCommit::removeRemains(path);
}

// A file that is not a regular one (a directory, a symbolic link, a FIFO
// that would block) or cannot be read whole ends the load: loaded empty, it
// would be saved over whatever it stands for.
void DirFrontend::checkRead(const LoadFile &loaded)
{
    if (loaded.failure)
        fail(fileError("Error reading", loaded.path, FailureReason::of(loaded.failure)));
    const RegularFile::Content &file = loaded.file;
    switch (file.kind) {
    case RegularFile::Regular:
        _stamps.note(file.stamp);
        _paths.insert(loaded.pathKey);
        return;
    case RegularFile::Link:
        fail(fileError(loaded.openError, loaded.path, QStringLiteral("is a symbolic link")));
    case RegularFile::Directory:
    case RegularFile::Other:
        fail(fileError(loaded.openError, loaded.path, QStringLiteral("not a regular file")));
    case RegularFile::Missing:
    case RegularFile::OpenFailed:
        fail(fileError(loaded.openError, loaded.path, RegularFile::reason(file.error)));
    case RegularFile::ReadFailed:
        break;
    }
    fail(fileError("Error reading", loaded.path, RegularFile::reason(file.error)));
}

void DirFrontend::parseIn(const QString &path, const std::function<void()> &parse) const
{
    try {
        parse();
    } catch (Exception &e) {
        e.nameFile(shown(path));
        throw;
    }
}

// ---------------------------------------------------------------------------
// The walk

namespace {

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

// A name that is no number is refused with `invalidError`, a number not
// written the way the store writes it with a refusal naming the entries.
quint64 DirFrontend::numberDirectory(const QString &dirPath, const DirectoryListing &siblings, const QString &name,
                                     const char *what, const char *invalidError) const
{
    quint64 number = 0;
    switch (layout::classifyNumberDirName(name, &number)) {
    case layout::EntryName::Written:
        return number;
    case layout::EntryName::Other: {
        const QString written = layout::numberDirName(number);
        failNotWritten(what, shown(dirPath + name), shown(dirPath + written), siblings.contains(written));
    }
    case layout::EntryName::Foreign:
        break;
    }
    fail(latin1(invalidError) + QStringLiteral(" (") + shown(dirPath + name) + QLatin1Char(')'));
}

DirectoryListing DirFrontend::listForLoad(const QString &path) const
{
    DirectoryListing listing;
    int error = 0;
    if (!listing.read(path, &error))
        fail(fileError("Error reading directory", path, RegularFile::reason(error)));
    return listing;
}

void DirFrontend::noteLeftovers(const QDir &d, const DirectoryListing &listing)
{
    const QStringList names = storeFiles(listing);
    if (!names.isEmpty())
        _recoveries.push_back({d, LetterCommit::inspect(d, names)});
}

void DirFrontend::planObjects(const ObjectCategory &category)
{
    const int types = category.keys->typeEnum ? int(category.keys->typeEnum->nEnumValues) : 1;
    for (int type = 0; type < types; ++type) {
        QDir d;
        if (!enterForLoad(layout::objectDirPath(category.dirName, category.keys->typeEnum, type), d))
            continue;
        const QString dirPath = d.path() + QLatin1Char('/');
        const QString relativeDir =
            layout::objectDirPath(category.dirName, category.keys->typeEnum, type).join(QLatin1Char('/')) + QLatin1Char('/');
        const DirectoryListing listing = listForLoad(d.path());
        // A link is planned too: one standing under an object's name is
        // refused when read, never silently left out. A directory, FIFO,
        // socket or device holds no object's bytes and is left alone, as
        // are hidden files.
        for (const DirectoryListing::Entry &entry : listing.entries()) {
            if (isHidden(entry.name) || entry.type == RegularFile::Directory || entry.type == RegularFile::Other)
                continue;
            QString name;
            const layout::EntryName kind = layout::classifyObjectFileName(entry.name, &name);
            if (kind == layout::EntryName::Foreign)
                continue;
            if (kind == layout::EntryName::Other) {
                const QString written = layout::objectFileName(name);
                failNotWritten("object", shown(dirPath + entry.name), shown(dirPath + written), listing.contains(written));
            }
            LoadTask task;
            task.kind = LoadTask::ObjectFile;
            task.category = &category;
            task.type = category.keys->typeEnum ? type : -1;
            task.name = name;
            LoadFile file;
            file.path = dirPath + entry.name;
            file.pathKey = KnownPaths::keyOf(relativeDir + entry.name);
            file.openError = category.openError;
            file.target = {category.keys->objectDecl, category.keys->propertyEnum, category.hasSex, category.noun,
                           category.internalErrorTag};
            task.files.push_back(std::move(file));
            _plan.push_back(std::move(task));
        }
        noteLeftovers(d, listing);
    }
}

// Returns the book or letter directories in `listing` (links to directories
// among them, refused when entered); hidden ones are left out.
std::vector<QString> DirFrontend::numberDirectories(const QString &dirPath, const DirectoryListing &listing) const
{
    std::vector<QString> names;
    for (const DirectoryListing::Entry &entry : listing.entries()) {
        const bool directory = entry.type == RegularFile::Directory
            || (entry.type == RegularFile::Link
                && DirectoryListing::targetType(dirPath + entry.name) == RegularFile::Directory);
        if (directory && !isHidden(entry.name))
            names.push_back(entry.name);
    }
    return names;
}

// Only directories named exactly as a removal or a new letter names them
// are the store's: a user's hidden folder that merely shares the prefix is
// left alone, as is everything in the letter root.
void DirFrontend::noteLetterRemains(const QString &bookPath, const DirectoryListing &letters)
{
    for (const DirectoryListing::Entry &entry : letters.entries()) {
        if (entry.type == RegularFile::Directory && layout::isLetterRemainsDirName(entry.name))
            _letterRemains << bookPath + entry.name;
    }
}

// A book or letter directory behind a symbolic link lies outside the data
// directory: refused, never followed.
void DirFrontend::refuseLink(const QString &parentPath, const DirectoryListing &parent, const QString &name) const
{
    for (const DirectoryListing::Entry &entry : parent.entries()) {
        if (entry.name == name && entry.type == RegularFile::Link)
            fail(fileError("Error reading directory", parentPath + name, QStringLiteral("is a symbolic link")));
    }
}

void DirFrontend::loadLetters()
{
    QDir letterRoot;
    if (!enterForLoad({layout::letterRootName()}, letterRoot))
        return;
    const QString rootPath = letterRoot.path() + QLatin1Char('/');
    const DirectoryListing books = listForLoad(letterRoot.path());
    for (const QString &bookName : numberDirectories(rootPath, books))
        planBook(rootPath, books, bookName);
}

void DirFrontend::planBook(const QString &rootPath, const DirectoryListing &books, const QString &bookName)
{
    const quint64 book = numberDirectory(rootPath, books, bookName, "book", "invalid book: directory is not a valid number");
    refuseLink(rootPath, books, bookName);
    const DirectoryListing letters = listForLoad(rootPath + bookName);
    LoadTask bookTask;
    bookTask.kind = LoadTask::Book;
    bookTask.number = book;
    _plan.push_back(std::move(bookTask));
    const QString bookPath = rootPath + bookName + QLatin1Char('/');
    const QString bookRelative = layout::letterRootName() + QLatin1Char('/') + bookName + QLatin1Char('/');
    for (const QString &letterName : numberDirectories(bookPath, letters))
        planLetter(bookPath, bookRelative, letters, letterName);
    noteLetterRemains(bookPath, letters);
}

// Listed and read by a worker: a letter that cannot be listed fails in its
// turn, when it is stored.
void DirFrontend::planLetter(const QString &bookPath, const QString &bookRelative, const DirectoryListing &letters,
                             const QString &letterName)
{
    const quint64 letter = numberDirectory(bookPath, letters, letterName, "letter",
                                           "invalid letter: directory is not a valid number");
    refuseLink(bookPath, letters, letterName);
    LoadTask letterTask;
    letterTask.kind = LoadTask::Letter;
    letterTask.number = letter;
    letterTask.path = bookPath + letterName;
    letterTask.relative = bookRelative + letterName;
    _plan.push_back(std::move(letterTask));
}

// ---------------------------------------------------------------------------
// Reading and storing what the walk planned

void DirFrontend::readPlanned(LoadTask &task)
{
    if (task.kind == LoadTask::ObjectFile)
        readFile(task.files.front());
    else if (task.kind == LoadTask::Letter)
        readLetter(task);
}

void DirFrontend::readFile(LoadFile &file)
{
    file.failure = FailureReason::capture([&] {
        file.file = RegularFile::read(file.path, maxReadableFileSize);
        if (file.file.kind != RegularFile::Regular)
            return;
        file.parsed = parseDataFile(file.kind, file.file.bytes, file.target);
        file.file.bytes = QByteArray();
    });
}

// A letter file whose commit was interrupted after its record was complete
// is read from its staged file: the commit is finished after the load. A
// file the listing does not hold is skipped, as missing.
void DirFrontend::readLetter(LoadTask &task)
{
    DirectoryListing listing;
    if (!listing.read(task.path, &task.listError))
        return;
    const QStringList ownFiles = storeFiles(listing);
    if (!ownFiles.isEmpty())
        task.leftovers = LetterCommit::inspect(QDir(task.path), ownFiles);
    for (const LetterFile &letterFile : letterFiles())
        readLetterFile(task, listing, letterFile);
}

void DirFrontend::readLetterFile(LoadTask &task, const DirectoryListing &listing, const LetterFile &letterFile)
{
    const QString staged = task.leftovers.stagedByTarget.value(letterFile.name);
    const QString fileName = staged.isEmpty() ? letterFile.name : staged;
    if (!listing.contains(fileName))
        return;
    LoadFile file;
    file.path = task.path + QLatin1Char('/') + fileName;
    // A staged file read in place of its target becomes the target.
    file.pathKey = KnownPaths::keyOf(task.relative + QLatin1Char('/') + letterFile.name);
    file.openError = letterFile.openError;
    file.kind = letterFile.kind;
    file.slot = letterFile.slot;
    file.target = letterFile.target;
    readFile(file);
    task.files.push_back(std::move(file));
}

void DirFrontend::storePlanned(LoadTask &task, quint64 &bookId)
{
    switch (task.kind) {
    case LoadTask::Failure:
        std::rethrow_exception(task.failure);
    case LoadTask::ObjectFile:
        storeObjectFile(task);
        return;
    case LoadTask::Book: {
        bookId = acquireId(&declType_ObjectId);
        dirNumbers.insert(bookId, task.number);
        typedValue<value_ObjectRef>(bookKey(task.number), true)->id = quint32(bookId);
        return;
    }
    case LoadTask::Letter:
        storeLetter(task, bookId);
        return;
    }
}

void DirFrontend::storeObjectFile(LoadTask &task)
{
    LoadFile &file = task.files.front();
    checkRead(file);
    const ObjectCategory &category = *task.category;
    const quint64 id = acquireId(&declType_ObjectId);
    typedValue<value_ObjectRef>(classKey(*category.keys, task.type, task.name), true)->id = quint32(id);
    parseIn(file.path, [&] {
        setEntryIds(file.parsed.entries, category.keys->objectDecl, objectIdField, id);
        insertEntries(file.parsed.entries);
        file.parsed.rethrowRefusal();
    });
}

void DirFrontend::insertEntries(std::vector<ParsedEntry> &entries)
{
    for (ParsedEntry &entry : entries)
        insertValue(entry.key, entry.value.release());
}

void DirFrontend::storeLetter(LoadTask &task, quint64 bookId)
{
    if (task.listError != 0)
        fail(fileError("Error reading directory", task.path, RegularFile::reason(task.listError)));
    const quint64 letterId = acquireId(&declType_ObjectId);
    dirNumbers.insert(letterId, task.number);
    typedValue<value_ObjectRef>(letterKey(bookId, task.number), true)->id = quint32(letterId);
    const QDir letterDir(task.path);
    _letterDirs.insert(letterId, letterDir.absolutePath());
    _paths.insert(task.relative);
    value_TextAnnotated *content = typedValue<value_TextAnnotated>(contentKey(letterId), true);
    for (LoadFile &file : task.files) {
        checkRead(file);
        parseIn(file.path, [&] { storeLetterFile(file, letterId, content); });
    }
    std::stable_sort(content->comments.begin(), content->comments.end(), annotationLess);
    if (!task.leftovers.isEmpty())
        _recoveries.push_back({letterDir, task.leftovers});
}

// Stores one letter file in the order its sections come, then meets the
// reader's refusal, as reading it section by section did.
void DirFrontend::storeLetterFile(LoadFile &file, quint64 letterId, value_TextAnnotated *content)
{
    std::vector<ParsedEntry> entries = letterFileEntries(
        file.parsed, file.slot, letterId, [this] { return acquireId(&declType_ObjectId); }, *content);
    insertEntries(entries);
    file.parsed.rethrowRefusal();
}

// ---------------------------------------------------------------------------
// Writing

void DirFrontend::writeObject(const ObjectCategory &category, int type, const QString &name, quint64 id)
{
    if (id == 0)
        fail("invalid object id");
    const QString fileName = layout::objectFileName(name);
    // An empty name would name the category directory itself.
    if (fileName.isEmpty())
        fail("Error opening object file");
    const QByteArray bytes = propertiesFileBytes(*this, category.keys->objectDecl, id, category.hasSex);
    const QStringList dirPath = layout::objectDirPath(category.dirName, category.keys->typeEnum, type);
    bool create = true;
    const QDir d = enterCategoryDirs(dirPath, create);
    std::vector<Target> targets{{dirPath.join(QLatin1Char('/')) + QLatin1Char('/') + fileName, "Error writing object file"}};
    // saveAll looks at every target once all are staged, with one question.
    if (!_batch)
        confirmTargets(targets, true);
    auto file = std::make_unique<StagedFile>(d, fileName, layout::shownFile(targets.front().relative));
    if (_batch) {
        file->stage(bytes, StagedFile::Batched, "Error opening object file", "Error writing object file");
        _batch->objects.push_back({std::move(file), "Error writing object file", targets.front().relative});
        _batch->targets.push_back(targets.front());
        return;
    }
    file->stage(bytes, StagedFile::Synced, "Error opening object file", "Error writing object file");
    lastLookBeforeRename(targets);
    file->commit("Error writing object file");
    noteWritten(targets.front().relative, file->stamp());
    if (!FileSync::syncDirectory(d.absolutePath()))
        fail(systemError("Error writing object file", file->targetPath()));
}

void DirFrontend::noteWritten(const QString &relative, const FileStamp &stamp)
{
    _stamps.note(stamp);
    _paths.insert(relative);
}

void DirFrontend::noteLetterWritten(const QString &relativeDir, const LetterCommit &commit)
{
    _paths.insert(relativeDir);
    const std::vector<FileStamp> stamps = commit.stamps();
    const auto targets = commit.targets();
    for (size_t i = 0; i < targets.size(); ++i)
        noteWritten(relativeDir + QLatin1Char('/') + QFileInfo(targets[i].first).fileName(), stamps[i]);
}

void DirFrontend::forgetLetter(const QString &relativeDir)
{
    _paths.remove(relativeDir);
    for (const QString &name : layout::letterFileNames())
        _paths.remove(relativeDir + QLatin1Char('/') + name);
}

std::vector<DirFrontend::Target> DirFrontend::letterTargets(const QString &relativeDir, const LetterCommit &commit) const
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

bool DirFrontend::isOurs(const QString &path, const FileStamp &now, bool trustRecentTimes)
{
    // With new times, the same file may still hold the same bytes (touched,
    // or renamed away and back): nothing of anyone's is lost by writing it.
    quint64 hash = 0;
    const FileStampTable::Match match = _stamps.match(now, &hash);
    if (match == FileStampTable::Unchanged || (match == FileStampTable::UnchangedIfHashIs && trustRecentTimes))
        return true;
    if (match == FileStampTable::Changed && hash == 0)
        return false;
    const RegularFile::Content file = RegularFile::read(path, maxReadableFileSize);
    if (file.kind != RegularFile::Regular || !file.stamp.sameFile(now) || !FileStampTable::sameHash(hash, file.stamp.hash))
        return false;
    // Its bytes are ours: from times settled since, they alone tell.
    _stamps.note(file.stamp);
    return true;
}

bool DirFrontend::isStill(const QString &path, const FileStamp &seen, const FileStamp &now)
{
    if (!seen.isValid() || !now.isValid())
        return seen.isValid() == now.isValid();
    if (!seen.sameFile(now) || seen.stateDigest() != now.stateDigest())
        return false;
    if (seen.settled)
        return true;
    const RegularFile::Content file = RegularFile::read(path, maxReadableFileSize);
    return file.kind == RegularFile::Regular && file.stamp.sameFile(now) && file.stamp.hash == seen.hash;
}

DirFrontend::Finding DirFrontend::inspectTarget(Target &target, bool lastLook)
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
    const RegularFile::Content file = RegularFile::read(path, maxReadableFileSize);
    target.seen = file.kind == RegularFile::Regular ? file.stamp : now;
    return Finding::Changed;
}

void DirFrontend::confirmTargets(std::vector<Target> &targets, bool mayAsk)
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
void DirFrontend::lastLookBeforeRename(std::vector<Target> &targets)
{
    if (afterStaging)
        afterStaging();
    confirmTargets(targets, false);
}

void DirFrontend::writePerson(const QString &name, quint64 id) { writeObject(persons, -1, name, id); }
void DirFrontend::writeLocation(int type, const QString &name, quint64 id) { writeObject(locations, type, name, id); }
void DirFrontend::writeBibliography(int type, const QString &name, quint64 id) { writeObject(bibliography, type, name, id); }
void DirFrontend::writePhilComment(const QString &name, quint64 id) { writeObject(philComments, -1, name, id); }
void DirFrontend::writeHistComment(int type, const QString &name, quint64 id) { writeObject(histComments, type, name, id); }
void DirFrontend::writeIntro(const QString &name, quint64 id) { writeObject(intro, -1, name, id); }

void DirFrontend::writeLetter(quint64 book, quint64 letter, quint64 letterId)
{
    if (letterId == 0)
        fail("invalid object id");
    auto *content = dynamic_cast<value_TextAnnotated *>(value(contentKey(letterId), false));
    if (!content)
        fail("invalid value type requested");
    for (const Annotation &a : content->comments)
        enumPosition(&declType_AnnotatedType, a.type);
    std::stable_sort(content->comments.begin(), content->comments.end(), annotationLess);

    // Every file's bytes exist, and what stands where they go was looked
    // at, before the disk is touched.
    const QString relativeDir = layout::letterDirPath(book, letter).join(QLatin1Char('/'));
    refuseLinkedLetterDirs(book, letter);
    std::unique_ptr<LetterCommit> commit = letterCommit(book, letter);
    const QString letterPath = commit->letterPath();
    commit->add(layout::contentFileName(), contentFileBytes(content->text), "Error opening letter content file",
                "Error writing letter content file");
    commit->add(layout::metadataFileName(), propertiesFileBytes(*this, &keyDecl_TextMetadata, letterId, false),
                "Error opening letter metadata file", "Error writing letter metadata file");
    commit->add(layout::translationFileName(), translationFileBytes(*this, letterId),
                "Error opening letter translation file", "Error writing letter translation file");
    for (quint32 type = 0; type < declType_AnnotatedType.nEnumValues; ++type) {
        commit->add(layout::annotationFileName(int(type)),
                    annotationFileBytes(*this, letterId, content->comments, int(type + 1)),
                    "Error opening letter comment file", "Error writing letter comment file");
    }
    std::vector<Target> targets = letterTargets(relativeDir, *commit);
    const bool onDisk = RegularFile::inspect(dir().filePath(relativeDir), nullptr) != RegularFile::Missing;
    if (!_paths.contains(relativeDir) && onDisk)
        fail(layout::failureMessage("Error creating letter subdir", relativeDir, QStringLiteral("exists on disk already")));
    if (!_batch)
        confirmTargets(targets, true);
    makeBookDir(book);
    if (_batch) {
        commit->stage(StagedFile::Batched);
        _batch->letters.push_back({std::move(commit), relativeDir});
        _batch->targets.insert(_batch->targets.end(), targets.begin(), targets.end());
    } else {
        commit->stage(StagedFile::Synced);
        lastLookBeforeRename(targets);
        commit->replace(StagedFile::Synced, afterLetterRename);
        noteLetterWritten(relativeDir, *commit);
    }
    _letterDirs.insert(letterId, letterPath);
}

// A letter whose directory is missing is a new one, built beside its number
// and renamed to it whole (LetterCommit). Nothing is made here: a commit
// refused before it stages leaves the disk as it was.
std::unique_ptr<LetterCommit> DirFrontend::letterCommit(quint64 book, quint64 letter)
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
void DirFrontend::makeBookDir(quint64 book)
{
    const QStringList path = layout::letterDirPath(book, 0);
    QDir d = dir();
    enterMaking(d, path.at(0), "Error creating letter subdir", "Error entering letter subdir");
    enterMaking(d, path.at(1), "Error creating book subdir", "Error entering book subdir");
}

void DirFrontend::enterMaking(QDir &d, const QString &component, const char *createError, const char *enterError) const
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

quint64 DirFrontend::bookNumber(quint64 bookId)
{
    const auto known = dirNumbers.constFind(bookId);
    if (known != dirNumbers.cend())
        return known.value();
    // A book added since the load is known by its key.
    quint64 number = 0;
    bool found = false;
    forEachWithPrefix(KeyEditor(&keyDecl_TextBook).bytes(), [&](int, const QByteArray &key, Value *value) {
        const auto *ref = dynamic_cast<const value_ObjectRef *>(value);
        if (!found && ref && ref->id == bookId) {
            number = KeyEditor(metaSpec, key).getUInt(bookNumberField);
            found = true;
        }
    });
    if (!found)
        fail("invalid book: no directory for book id");
    dirNumbers.insert(bookId, number);
    return number;
}

void DirFrontend::writeValue(const QByteArray &key, const Value *value)
{
    const KeyEditor k(metaSpec, key);
    const KeyDecl *decl = k.decl();
    if (decl == &keyDecl_PersonClass)
        writePerson(k.typedGetString(decl), objectRef(value)->id);
    else if (decl == &keyDecl_LocationClass)
        writeLocation(k.typedGetEnum<LocationType>(decl, classTypeField), k.typedGetString(decl), objectRef(value)->id);
    else if (decl == &keyDecl_BibliographyClass)
        writeBibliography(k.typedGetEnum<BibliographyType>(decl, classTypeField), k.typedGetString(decl),
                          objectRef(value)->id);
    else if (decl == &keyDecl_PhilCommentClass)
        writePhilComment(k.typedGetString(decl), objectRef(value)->id);
    else if (decl == &keyDecl_HistCommentClass)
        writeHistComment(k.typedGetEnum<HistCommentType>(decl, classTypeField), k.typedGetString(decl),
                         objectRef(value)->id);
    else if (decl == &keyDecl_IntroClass)
        writeIntro(k.typedGetString(decl), objectRef(value)->id);
    else if (decl == &keyDecl_TextBook)
        dirNumbers.insert(objectRef(value)->id, k.getUInt(bookNumberField));
    else if (decl == &keyDecl_TextLetter) {
        const quint64 letterId = objectRef(value)->id;
        const quint64 letter = k.typedGetUInt(decl, letterNumberField);
        writeLetter(bookNumber(k.typedGetUInt(decl, letterBookIdField)), letter, letterId);
        dirNumbers.insert(letterId, letter);
    }
}

// ---------------------------------------------------------------------------
// Removing

namespace {

// Returns the directory of the files of `category` that `key` names, as its
// components below the data directory.
QStringList objectDirPath(const ObjectCategory &category, const KeyEditor &key)
{
    const int type = category.keys->typeEnum
        ? int(enumPosition(category.keys->typeEnum, key.getUInt(classTypeField)))
        : -1;
    return layout::objectDirPath(category.dirName, category.keys->typeEnum, type);
}

} // namespace

QDir DirFrontend::objectDir(const ObjectCategory &category, const KeyEditor &key, bool &create) const
{
    return enterCategoryDirs(objectDirPath(category, key), create);
}

// Known by its new name from now on, with the times the rename gave it.
void DirFrontend::noteRenamed(const QString &fromRelative, const QString &toRelative, const QString &toPath)
{
    _paths.remove(fromRelative);
    _paths.insert(toRelative);
    FileStamp renamed;
    if (RegularFile::inspect(toPath, &renamed) == RegularFile::Regular)
        _stamps.noteRenamed(renamed);
}

QString DirFrontend::objectRelativePath(const ObjectCategory &category, const KeyEditor &key, const QString &fileName)
{
    return objectDirPath(category, key).join(QLatin1Char('/')) + QLatin1Char('/') + fileName;
}

void DirFrontend::removeObjectFile(const ObjectCategory &category, const KeyEditor &key)
{
    const QString fileName = layout::objectFileName(key.typedGetString(category.keys->classDecl));
    if (fileName.isEmpty())
        return;
    bool reached = false;
    const QDir d = objectDir(category, key, reached);
    if (reached) {
        removeFile(d, fileName, "Error removing object file");
        if (!FileSync::syncDirectory(d.absolutePath()))
            fail(systemError("Error removing object file", d.filePath(fileName)));
    }
    _paths.remove(objectRelativePath(category, key, fileName));
}

QString DirFrontend::letterPath(const KeyEditor &key)
{
    const quint64 book = bookNumber(key.typedGetUInt(&keyDecl_TextLetter, letterBookIdField));
    const quint64 letter = key.typedGetUInt(&keyDecl_TextLetter, letterNumberField);
    return dir().absoluteFilePath(layout::letterDirPath(book, letter).join(QLatin1Char('/')));
}

// Anything in a letter's directory but its eight files and the store's own
// is another program's: a removal would hide it under a random name for good.
void DirFrontend::refuseForeignEntries(const QString &letterPath) const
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
void DirFrontend::removeLetterFiles(const KeyEditor &key, const Value *value)
{
    const quint64 letterId = objectRef(value)->id;
    // The files live where the key says: a renumbered letter has already been
    // written under its new number when its old files go.
    const quint64 book = bookNumber(key.typedGetUInt(&keyDecl_TextLetter, letterBookIdField));
    const quint64 letter = key.typedGetUInt(&keyDecl_TextLetter, letterNumberField);
    const bool moving = this->value(key.bytes(), false) != value;
    bool reached = false;
    const QDir letterDir = enterLetterDir(book, letter, reached);
    const QString letterPath = letterDir.absolutePath();
    const bool stays = moving && reached && _letterDirs.value(letterId) == letterPath;
    if (reached && !stays) {
        refuseForeignEntries(letterPath);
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
    if (!stays)
        forgetLetter(layout::letterDirPath(book, letter).join(QLatin1Char('/')));
    if (!moving) {
        dirNumbers.remove(letterId);
        _letterDirs.remove(letterId);
    }
}

// Every letter of the range is checked before the first entry goes, so that
// a refusal leaves the store and the directory as they were.
void DirFrontend::removePrefix(const QByteArray &prefix)
{
    if (!isSyncSuspended()) {
        forEachWithPrefix(prefix, [this](int, const QByteArray &bytes, Value *) {
            const KeyEditor key(metaSpec, bytes);
            if (key.decl() == &keyDecl_TextLetter)
                refuseForeignEntries(letterPath(key));
        });
    }
    AbstractDirFrontend::removePrefix(prefix);
}

void DirFrontend::removeFiles(const QByteArray &key, const Value *value)
{
    const KeyEditor k(metaSpec, key);
    if (const ObjectCategory *category = categoryOf(k.decl()))
        removeObjectFile(*category, k);
    else if (k.decl() == &keyDecl_TextLetter)
        removeLetterFiles(k, value);
}

// An object keeps its bytes when renamed: its file is renamed, one atomic
// step, and never stands under both names.
bool DirFrontend::moveFiles(const QByteArray &from, const QByteArray &to, const Value *value)
{
    const KeyEditor source(metaSpec, from);
    const KeyEditor target(metaSpec, to);
    // A renumbered letter is written anew and its old directory removed: a
    // refusal of that removal must come before the new one is written.
    if (source.decl() == &keyDecl_TextLetter && target.decl() == &keyDecl_TextLetter) {
        const QString sourcePath = letterPath(source);
        if (sourcePath != letterPath(target))
            refuseForeignEntries(sourcePath);
        return false;
    }
    const ObjectCategory *category = categoryOf(source.decl());
    if (!category || target.decl() != source.decl())
        return false;
    objectRef(value);
    const QString sourceName = layout::objectFileName(source.typedGetString(category->keys->classDecl));
    bool reached = false;
    const QDir sourceDir = objectDir(*category, source, reached);
    const QString sourcePath = sourceDir.filePath(sourceName);
    if (!reached || sourceName.isEmpty() || RegularFile::inspect(sourcePath, nullptr) != RegularFile::Regular) {
        // The file is written anew under the new name: one that another
        // program removed is asked about first, as a save would.
        if (!sourceName.isEmpty()) {
            std::vector<Target> removed{{objectRelativePath(*category, source, sourceName), "Error writing object file"}};
            confirmTargets(removed, true);
        }
        return false;
    }
    const QString targetName = layout::objectFileName(target.typedGetString(category->keys->classDecl));
    if (targetName.isEmpty())
        fail("Error opening object file");
    bool create = true;
    const QDir targetDir = objectDir(*category, target, create);
    const QString targetPath = targetDir.filePath(targetName);
    if (RegularFile::renameNoReplace(sourcePath, targetPath) != 0)
        fail(systemError("Error writing object file", targetPath));
    const QString sourceRelative = objectRelativePath(*category, source, sourceName);
    const QString targetRelative = objectRelativePath(*category, target, targetName);
    noteRenamed(sourceRelative, targetRelative, targetPath);
    step();
    const bool synced = FileSync::syncDirectory(targetDir.absolutePath())
        && (targetDir == sourceDir || FileSync::syncDirectory(sourceDir.absolutePath()));
    if (!synced) {
        const QString failure = systemError("Error writing object file", targetPath);
        if (std::rename(QFile::encodeName(targetPath).constData(), QFile::encodeName(sourcePath).constData()) == 0)
            noteRenamed(targetRelative, sourceRelative, sourcePath);
        fail(failure);
    }
    step();
    return true;
}

// ---------------------------------------------------------------------------
// Saving everything

void DirFrontend::saveObjects(const ObjectCategory &category)
{
    forEachWithPrefix(KeyEditor(category.keys->classDecl).bytes(), [&](int, const QByteArray &bytes, Value *value) {
        const KeyEditor key(metaSpec, bytes);
        const int type = category.keys->typeEnum
            ? int(enumPosition(category.keys->typeEnum, key.getUInt(classTypeField)))
            : -1;
        writeObject(category, type, key.getString(nameField(category.keys->classDecl)), objectRef(value)->id);
    });
}

void DirFrontend::saveLetters()
{
    forEachWithPrefix(KeyEditor(&keyDecl_TextBook).bytes(), [&](int, const QByteArray &bookBytes, Value *bookValue) {
        const quint64 book = KeyEditor(metaSpec, bookBytes).getUInt(bookNumberField);
        forEachWithPrefix(bookLettersPrefix(objectRef(bookValue)->id), [&](int, const QByteArray &bytes, Value *value) {
            const quint64 letter = KeyEditor(metaSpec, bytes).getUInt(letterNumberField);
            writeLetter(book, letter, objectRef(value)->id);
        });
    });
}

// Every file is staged first and made durable by one sync of the file
// system; only then are the letters' commit records written and synced, so
// that no complete record can name a staged file whose bytes are not on
// disk. One more sync follows the renames. The targets are looked at once
// all are staged, with one question over all, and a last time before the
// first rename.
void DirFrontend::saveAll()
{
    struct BatchScope
    {
        std::unique_ptr<SaveBatch> &batch;
        ~BatchScope() { batch.reset(); }
    } scope{_batch};
    _batch = std::make_unique<SaveBatch>();
    saveObjects(persons);
    saveObjects(locations);
    saveObjects(bibliography);
    saveObjects(philComments);
    saveObjects(histComments);
    saveLetters();
    saveObjects(intro);

    confirmTargets(_batch->targets, true);
    const QString root = dir().absolutePath();
    const auto syncAll = [&] {
        if (!FileSync::syncFileSystem(root))
            fail(QStringLiteral("Error writing object file: ") + RegularFile::reason(errno));
    };
    syncAll();
    for (const auto &letter : _batch->letters)
        letter.commit->writeRecord();
    syncAll();
    // A refusal here still leaves every file old.
    lastLookBeforeRename(_batch->targets);
    for (SaveBatch::Object &object : _batch->objects) {
        object.file->commit(object.writeError);
        noteWritten(object.relative, object.file->stamp());
    }
    for (const auto &letter : _batch->letters) {
        letter.commit->replace(StagedFile::Batched);
        noteLetterWritten(letter.relativeDir, *letter.commit);
    }
    syncAll();
    for (const auto &letter : _batch->letters)
        letter.commit->finish();
}

} // namespace v1_0
} // namespace spec
