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
#include "objectcategory_v1_0.h"
#include "spec_v1_0.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>

namespace spec {
namespace v1_0 {

using namespace anon_value;

namespace {

[[noreturn]] void fail(const char *message) { throw FrontendException(QString::fromLatin1(message)); }

[[noreturn]] void fail(const QString &message) { throw FrontendException(message); }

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

DirFrontend::DirFrontend(const QDir &dir)
    : AbstractDirFrontend(&spec::v1_0::metaSpec, dir)
    , loadWorkers(InOrderPipeline::defaultWorkers())
    , _dirs(dir, afterDiskStep)
    , _check(dir, _stamps, _paths, confirmOverwrite, afterStaging)
{
}

DirFrontend::~DirFrontend() = default;

// ---------------------------------------------------------------------------
// Loading

// A load runs in two passes. The walk lists the directories in the load's
// order and plans one task per book, letter and file; worker threads read
// and parse the files while this thread puts each task's result into the
// store strictly in plan order. Ids, refusals and messages are those of
// reading everything one by one: a walk that fails plans its failure as a
// task, which is met only after everything planned before it.
//
// With workers, the walk runs on one of them, and the first files are read
// while it goes on: a walk alone before them would leave every other core
// idle. Without, it runs first, on this thread alone.
void DirFrontend::loadAll()
{
    _stamps.clear();
    _paths.clear();
    _recoveries.clear();
    LoadPlan plan(_dirs);
    bool reserved = false;
    ChunkedList<LoadTask> &tasks = plan.tasks();
    quint64 bookId = 0;
    InOrderPipeline::run(
        plan.feed(), loadWorkers, 256, [&tasks](size_t index) { LoadPlan::readPlanned(tasks[index]); },
        [&](size_t index) {
            // Only a finished walk knows how many files there are; the
            // tables grow as they must until then.
            if (!reserved && plan.feed().closed()) {
                size_t letterCount = 0;
                const size_t fileCount = plan.countFiles(letterCount);
                _stamps.reserve(fileCount);
                _paths.reserve(fileCount + letterCount);
                reserved = true;
            }
            storePlanned(tasks[index], bookId);
            tasks[index] = LoadTask();
            tasks.releaseBefore(index + 1);
        },
        [&plan] { plan.walk(); });
    // The walk's come first, as the directories they lie in do.
    std::vector<Recovery> recoveries = plan.takeRecoveries();
    std::move(_recoveries.begin(), _recoveries.end(), std::back_inserter(recoveries));
    _recoveries.swap(recoveries);
    _letterRemains = plan.takeLetterRemains();
    finishRecovery();
}

// Runs only after a whole load succeeded, so that a failed load changes nothing.
void DirFrontend::finishRecovery()
{
    std::vector<Recovery> recoveries;
    recoveries.swap(_recoveries);
    for (const Recovery &r : recoveries) {
        if (!LetterCommit::recover(r.dir, r.leftovers))
            fail(QStringLiteral("Error finishing an interrupted save in ") + _dirs.shown(r.dir.absolutePath()));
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
        fail(_dirs.fileError("Error reading", loaded.path(), FailureReason::of(loaded.failure)));
    const RegularFile::Content &file = loaded.file;
    switch (file.kind) {
    case RegularFile::Regular:
        _stamps.note(file.stamp);
        _paths.insert(loaded.pathKey);
        return;
    case RegularFile::Link:
        fail(_dirs.fileError(loaded.openError, loaded.path(), QStringLiteral("is a symbolic link")));
    case RegularFile::Directory:
    case RegularFile::Other:
        fail(_dirs.fileError(loaded.openError, loaded.path(), QStringLiteral("not a regular file")));
    case RegularFile::Missing:
    case RegularFile::OpenFailed:
        fail(_dirs.fileError(loaded.openError, loaded.path(), RegularFile::reason(file.error)));
    case RegularFile::ReadFailed:
        break;
    }
    fail(_dirs.fileError("Error reading", loaded.path(), RegularFile::reason(file.error)));
}

void DirFrontend::parseIn(const LoadFile &file, const std::function<void()> &parse) const
{
    try {
        parse();
    } catch (Exception &e) {
        e.nameFile(_dirs.shown(file.path()));
        throw;
    }
}

// ---------------------------------------------------------------------------
// Storing what the walk planned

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
        stageNew<value_ObjectRef>(bookKey(task.number))->id = quint32(bookId);
        return;
    }
    case LoadTask::Letter:
        storeLetter(task, bookId);
        return;
    }
}

void DirFrontend::storeObjectFile(LoadTask &task)
{
    LoadFile &file = task.objectFile;
    checkRead(file);
    const ObjectCategory &category = *task.category;
    const quint64 id = acquireId(&declType_ObjectId);
    stageNew<value_ObjectRef>(task.classKey)->id = quint32(id);
    parseIn(file, [&] {
        setEntryIds(file.parsed.entries, category.keys->objectDecl, objectIdField, id);
        stageEntries(file.parsed.entries);
        file.parsed.rethrowRefusal();
    });
}

void DirFrontend::stageEntries(std::vector<ParsedEntry> &entries)
{
    for (ParsedEntry &entry : entries)
        stageValue(entry.key.constData(), entry.key.size(), entry.value.release());
}

void DirFrontend::storeLetter(LoadTask &task, quint64 bookId)
{
    const LoadPlan::LetterPart &letter = *task.letter;
    if (letter.listError != 0)
        fail(_dirs.fileError("Error reading directory", letter.path, DirectoryListing::reason(letter.listError)));
    const quint64 letterId = acquireId(&declType_ObjectId);
    dirNumbers.insert(letterId, task.number);
    stageNew<value_ObjectRef>(letterKey(bookId, task.number))->id = quint32(letterId);
    const QDir letterDir(letter.path);
    _letterDirs.insert(letterId, letterDir.absolutePath());
    _paths.insert(letter.relative);
    value_TextAnnotated *content = stageNew<value_TextAnnotated>(contentKey(letterId));
    for (LoadFile &file : task.files) {
        checkRead(file);
        parseIn(file, [&] { storeLetterFile(file, letterId, content); });
    }
    std::stable_sort(content->comments.begin(), content->comments.end(), annotationLess);
    if (!letter.leftovers.isEmpty())
        _recoveries.push_back({letterDir, letter.leftovers});
}

// Stores one letter file in the order its sections come, then meets the
// reader's refusal, as reading it section by section did.
void DirFrontend::storeLetterFile(LoadFile &file, quint64 letterId, value_TextAnnotated *content)
{
    std::vector<ParsedEntry> entries = letterFileEntries(
        file.parsed, file.slot, letterId, [this] { return acquireId(&declType_ObjectId); }, *content);
    stageEntries(entries);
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
    const QDir d = _dirs.enterCategoryDirs(dirPath, create);
    std::vector<Target> targets{{dirPath.join(QLatin1Char('/')) + QLatin1Char('/') + fileName, "Error writing object file"}};
    // saveAll looks at every target once all are staged, with one question.
    if (!_batch)
        _check.confirmTargets(targets, true);
    auto file = std::make_unique<StagedFile>(d, fileName, layout::shownFile(targets.front().relative));
    if (_batch) {
        file->stage(bytes, StagedFile::Batched, "Error opening object file", "Error writing object file");
        _batch->objects.push_back({std::move(file), "Error writing object file", targets.front().relative});
        _batch->targets.push_back(targets.front());
        return;
    }
    file->stage(bytes, StagedFile::Synced, "Error opening object file", "Error writing object file");
    _check.lastLookBeforeRename(targets);
    file->commit("Error writing object file");
    _check.noteWritten(targets.front().relative, file->stamp());
    if (!FileSync::syncDirectory(d.absolutePath()))
        fail(_dirs.systemError("Error writing object file", file->targetPath()));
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
    _dirs.refuseLinkedLetterDirs(book, letter);
    std::unique_ptr<LetterCommit> commit = _dirs.letterCommit(book, letter);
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
    std::vector<Target> targets = _check.letterTargets(relativeDir, *commit);
    const bool onDisk = RegularFile::inspect(dir().filePath(relativeDir), nullptr) != RegularFile::Missing;
    if (!_paths.contains(relativeDir) && onDisk)
        fail(layout::failureMessage("Error creating letter subdir", relativeDir, QStringLiteral("exists on disk already")));
    if (!_batch)
        _check.confirmTargets(targets, true);
    _dirs.makeBookDir(book);
    if (_batch) {
        commit->stage(StagedFile::Batched);
        _batch->letters.push_back({std::move(commit), relativeDir});
        _batch->targets.insert(_batch->targets.end(), targets.begin(), targets.end());
    } else {
        commit->stage(StagedFile::Synced);
        _check.lastLookBeforeRename(targets);
        commit->replace(StagedFile::Synced, afterLetterRename);
        _check.noteLetterWritten(relativeDir, *commit);
    }
    _letterDirs.insert(letterId, letterPath);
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
    return _dirs.enterCategoryDirs(objectDirPath(category, key), create);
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
        _dirs.removeFile(d, fileName, "Error removing object file");
        if (!FileSync::syncDirectory(d.absolutePath()))
            fail(_dirs.systemError("Error removing object file", d.filePath(fileName)));
    }
    _paths.remove(objectRelativePath(category, key, fileName));
}

QString DirFrontend::letterPath(const KeyEditor &key)
{
    const quint64 book = bookNumber(key.typedGetUInt(&keyDecl_TextLetter, letterBookIdField));
    const quint64 letter = key.typedGetUInt(&keyDecl_TextLetter, letterNumberField);
    return dir().absoluteFilePath(layout::letterDirPath(book, letter).join(QLatin1Char('/')));
}

void DirFrontend::removeLetterFiles(const KeyEditor &key, const Value *value)
{
    const quint64 letterId = objectRef(value)->id;
    // The files live where the key says: a renumbered letter has already been
    // written under its new number when its old files go.
    const quint64 book = bookNumber(key.typedGetUInt(&keyDecl_TextLetter, letterBookIdField));
    const quint64 letter = key.typedGetUInt(&keyDecl_TextLetter, letterNumberField);
    const bool moving = this->value(key.bytes(), false) != value;
    bool reached = false;
    const QDir letterDir = _dirs.enterLetterDir(book, letter, reached);
    const QString letterPath = letterDir.absolutePath();
    const bool stays = moving && reached && _letterDirs.value(letterId) == letterPath;
    if (reached && !stays) {
        _dirs.refuseForeignEntries(letterPath);
        _dirs.removeLetterDir(letterDir);
    }
    if (!stays)
        _check.forgetLetter(layout::letterDirPath(book, letter).join(QLatin1Char('/')));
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
                _dirs.refuseForeignEntries(letterPath(key));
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
            _dirs.refuseForeignEntries(sourcePath);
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
            _check.confirmTargets(removed, true);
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
        fail(_dirs.systemError("Error writing object file", targetPath));
    const QString sourceRelative = objectRelativePath(*category, source, sourceName);
    const QString targetRelative = objectRelativePath(*category, target, targetName);
    _check.noteRenamed(sourceRelative, targetRelative, targetPath);
    _dirs.step();
    const bool synced = FileSync::syncDirectory(targetDir.absolutePath())
        && (targetDir == sourceDir || FileSync::syncDirectory(sourceDir.absolutePath()));
    if (!synced) {
        const QString failure = _dirs.systemError("Error writing object file", targetPath);
        if (std::rename(QFile::encodeName(targetPath).constData(), QFile::encodeName(sourcePath).constData()) == 0)
            _check.noteRenamed(targetRelative, sourceRelative, sourcePath);
        fail(failure);
    }
    _dirs.step();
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

// Stages every file, then puts them in place together (SaveBatch).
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

    _batch->commit(_check, dir().absolutePath());
}

} // namespace v1_0
} // namespace spec
