// The store of an edition's data directory: the directory-backed store bound
// to the layout of schema 1.0.
//
//   person/<name>                              one file per person
//   location/{place,region}/<name>             one file per location
//   bibliography/{sources,literature}/<name>   one file per entry
//   phil-comment/<name>                        one file per comment
//   hist-comment/<type>/<name>                 one file per comment, seven types
//   intro/<name>                               one file per section
//   letter/<book>/<letter>/{content,metadata,translation,hist-comment,
//                           phil-comment,person-ref,location-ref,paragraph-ref}
//
// <name> is the lower-case base32 form of the object's name; books and
// letters are plain decimal numbers. Dynamic ids are never written: the
// names, types and numbers on disk identify objects between runs.
//
// Invariants: a file is only ever replaced whole (written beside it, synced
// and renamed over it), a letter's eight files only together, also across a
// crash; a new letter appears with all its files or not at all, and never in
// place of a directory another program made; a removal never takes or hides
// another program's files; a save that returned is on disk; nothing outside the data directory
// is read, written or removed through a symbolic link inside it; two
// directory entries never load into one key, and an entry the store would
// not write under its exact name is either refused or left alone; a load
// that fails changes nothing in the directory; a file another program
// changed, removed or created since this store read or wrote it is never
// replaced without the user's word, and one where its object or letter never
// was not even with it; a failure is thrown, never swallowed.
#pragma once

#include "abstractdirfrontend.h"
#include "datafileloaders_v1_0.h"
#include "directorylisting.h"
#include "filestamptable.h"
#include "keyeditor.h"
#include "knownpaths.h"
#include "lettercommit.h"
#include "regularfile.h"
#include "stagedfile.h"
#include "values_v1_0.h"

#include <QMap>

#include <functional>
#include <memory>
#include <vector>

namespace spec {
namespace v1_0 {

struct ObjectCategory;

class DirFrontend : public AbstractDirFrontend
{
public:
    explicit DirFrontend(const QDir &dir);
    ~DirFrontend() override;

    // Each returns the directory reached from the data directory; `create`
    // asks to create what is missing and tells whether the directory was
    // reached. Throws FrontendException when creating or entering fails.
    QDir enterCategoryDir(const QString &name, bool &create) const;
    QDir enterCategoryDirs(const QStringList &names, bool &create) const;
    QDir enterLetterDir(quint64 book, quint64 letter, bool &create) const;
    // Throws what enterLetterDir does for a symbolic link on the way to the
    // letter's directory, creating nothing.
    void refuseLinkedLetterDirs(quint64 book, quint64 letter) const;

    // Rewrite the file of one object from its property values.
    void writePerson(const QString &name, quint64 id);
    void writeLocation(int type, const QString &name, quint64 id);
    void writeBibliography(int type, const QString &name, quint64 id);
    void writePhilComment(const QString &name, quint64 id);
    void writeHistComment(int type, const QString &name, quint64 id);
    void writeIntro(const QString &name, quint64 id);
    // Rewrites the eight files of a letter from its content, metadata,
    // translation and comment values.
    void writeLetter(quint64 book, quint64 letter, quint64 letterId);

    // Refuses, before anything changes, to remove a letter whose directory
    // holds what is not the letter's; see removeLetterFiles.
    void removePrefix(const QByteArray &prefix) override;

    // The directory number of every book and letter id, as loaded or written.
    QMap<quint64, quint64> dirNumbers;

    // Asked before a save replaces files that another program changed or
    // removed since this store last read or wrote them, with their paths
    // relative to the data directory as messages show them (an object's
    // file with its name). Returns true to overwrite them.
    // Without it, or when it returns false, the save is refused and every
    // file keeps its bytes (a removed one stays absent). A file of an object
    // or letter this store never had on disk that another program put there
    // is never overwritten: the save is refused without asking. So is a
    // save whose file another program changes while it is being staged:
    // saving again asks.
    std::function<bool(const QStringList &changedFiles)> confirmOverwrite;

    // For tests: runs after each rename of a letter commit with the count of
    // renames done, so that a test can see the directory as a crash would
    // leave it.
    std::function<void(int renamed)> afterLetterRename;
    // For tests: runs after each change on disk while an object file is
    // renamed or a letter is added or removed, for the same purpose.
    std::function<void()> afterDiskStep;
    // For tests: runs once a commit's or a save's files are staged and
    // synced, right before the store looks at their targets a last time and
    // renames the first, so that a test can change a file in that gap. A
    // change found then refuses the save without a question.
    std::function<void()> afterStaging;
    // The threads that read and parse files beside the one that loads; 0
    // reads everything on the loading thread.
    int loadWorkers;

protected:
    void loadAll() override;
    void saveAll() override;
    void removeFiles(const QByteArray &key, const spec::Value *value) override;
    void writeValue(const QByteArray &key, const spec::Value *value) override;
    bool moveFiles(const QByteArray &from, const QByteArray &to, const spec::Value *value) override;

private:
    void loadPersons();
    void loadLocations();
    void loadBibliography();
    void loadLetters();
    void loadPhilComments();
    void loadHistComments();
    void loadIntro();

    struct SaveBatch;
    struct Recovery;
    struct Target;
    enum class Finding;

    // One file a load reads; a worker fills in its bytes' fate and parse.
    struct LoadFile
    {
        QString path;
        const char *openError = nullptr;
        DataFileKind kind = DataFileKind::Properties;
        int slot = 0;                               // a letter file's slot (LetterSlot)
        quint64 pathKey = 0;                        // KnownPaths' key of its path as written
        PropertyTarget target;                      // a properties file's
        RegularFile::Content file;
        ParsedFile parsed;
        std::exception_ptr failure;                 // what reading or parsing threw
    };
    // One step of a load, planned by the walk: an object file, a book, or a
    // letter directory, which the worker lists and reads whole.
    struct LoadTask
    {
        enum Kind { ObjectFile, Book, Letter, Failure };
        Kind kind = Failure;
        const ObjectCategory *category = nullptr;   // ObjectFile
        int type = -1;                              // ObjectFile: type position, -1 for none
        QString name;                               // ObjectFile: the object's name
        QString path;                               // Letter: its directory
        QString relative;                           // Letter: its directory, relative to the data directory
        quint64 number = 0;                         // Book, Letter
        std::vector<LoadFile> files;                // ObjectFile: one; Letter: those it holds
        int listError = 0;                          // Letter: errno of a listing that failed
        LetterCommit::Leftovers leftovers;          // Letter
        std::exception_ptr failure;                 // Failure
    };

    void planObjects(const ObjectCategory &category);
    // Plan a book directory of the letter root with its letters, and one
    // letter directory of a book.
    void planBook(const QString &rootPath, const DirectoryListing &books, const QString &bookName);
    void planLetter(const QString &bookPath, const QString &bookRelative, const DirectoryListing &letters,
                    const QString &letterName);
    // Returns the number of the book or letter directory `name` in `dirPath`, or throws.
    quint64 numberDirectory(const QString &dirPath, const DirectoryListing &siblings, const QString &name,
                            const char *what, const char *invalidError) const;
    std::vector<QString> numberDirectories(const QString &dirPath, const DirectoryListing &listing) const;
    // Notes the remains of removed or unfinished new letters among the
    // entries of the book directory `bookPath`; the load clears them.
    void noteLetterRemains(const QString &bookPath, const DirectoryListing &letters);
    // Throws when the entry `name` of `parent` is a symbolic link.
    void refuseLink(const QString &parentPath, const DirectoryListing &parent, const QString &name) const;
    // Returns the listing of `path`, or throws "Error reading directory".
    DirectoryListing listForLoad(const QString &path) const;
    // Runs on a worker thread: touches nothing but the task.
    static void readPlanned(LoadTask &task);
    static void readLetter(LoadTask &task);
    // Plans and reads `letterFile` when the letter's `listing` holds it.
    static void readLetterFile(LoadTask &task, const DirectoryListing &listing, const LetterFile &letterFile);
    static void readFile(LoadFile &file);
    // `bookId` is the id of the book stored last, which its letters follow.
    void storePlanned(LoadTask &task, quint64 &bookId);
    void storeObjectFile(LoadTask &task);
    void storeLetter(LoadTask &task, quint64 bookId);
    void storeLetterFile(LoadFile &file, quint64 letterId, anon_value::value_TextAnnotated *content);
    // Hands the values of `entries` to the store under their keys.
    void insertEntries(std::vector<ParsedEntry> &entries);
    // Keeps the stamp of the file read, or throws what stands in the way of
    // its bytes: not a regular file, or not readable whole.
    void checkRead(const LoadFile &file);
    // Enters the directories `path` below the data directory for loading.
    // Returns false iff one is missing; throws when one is anything but a
    // readable directory, so that nothing loads as empty and is saved so.
    bool enterForLoad(const QStringList &path, QDir &dir) const;
    // Notes the store's own files left in `dir` by an unfinished save; the
    // load removes them (finishing a letter's commit) once it succeeded.
    void noteLeftovers(const QDir &dir, const DirectoryListing &listing);
    void finishRecovery();
    // Returns once every one of `targets` holds what this store last read or
    // wrote there, or nothing where it never had a file, or what the user
    // allowed to overwrite. Throws "exists on disk already" for a file where
    // its object or letter never was; asks about the others (each time a
    // look finds something new) when `mayAsk`, and throws when refused or
    // not asked.
    void confirmTargets(std::vector<Target> &targets, bool mayAsk);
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
    // Runs `parse` over the bytes of the file at `path`; what it throws
    // names that file.
    void parseIn(const QString &path, const std::function<void()> &parse) const;
    void step() const;
    void writeObject(const ObjectCategory &category, int type, const QString &name, quint64 id);
    // Returns the commit that writes letter `letter` of book `book`: into
    // its directory, or, when that is missing, into a new one that appears
    // whole. Makes nothing for a new letter (see makeBookDir).
    std::unique_ptr<LetterCommit> letterCommit(quint64 book, quint64 letter);
    // Makes the letter root and the directory of book `book` when missing.
    void makeBookDir(quint64 book);
    // Enters `component` of `d` like enterOne, creating it when missing; a
    // directory it creates is synced into its parent before it returns.
    void enterMaking(QDir &d, const QString &component, const char *createError, const char *enterError) const;
    void saveObjects(const ObjectCategory &category);
    void saveLetters();
    // Returns the directory of the file of the object `key` names, entered
    // and, when `create`, created; `create` tells whether it was reached.
    QDir objectDir(const ObjectCategory &category, const KeyEditor &key, bool &create) const;
    // Returns the path of the object file `fileName` of `key`, relative to the data directory.
    static QString objectRelativePath(const ObjectCategory &category, const KeyEditor &key, const QString &fileName);
    void removeObjectFile(const ObjectCategory &category, const KeyEditor &key);
    // Removes the directory of the letter `key` names, all or nothing.
    // Throws, and changes nothing, while it holds anything but the letter's
    // eight files and the store's own: another program's files, named in
    // the message.
    void removeLetterFiles(const KeyEditor &key, const spec::Value *value);
    // Returns the path of the directory of the letter `key` names.
    QString letterPath(const KeyEditor &key);
    // Throws "Error removing letter file" naming every entry of the letter
    // directory at `letterPath` that is neither one of the letter's eight
    // files nor one of the store's own files; a directory among them too.
    void refuseForeignEntries(const QString &letterPath) const;
    // Returns the directory number of the book with `bookId`.
    quint64 bookNumber(quint64 bookId);
    QString shown(const QString &path) const;
    // Returns "<text> <file>", and ": <reason>" when there is one.
    QString fileError(const char *text, const QString &path, const QString &reason = QString()) const;
    // The same with the reason errno gives.
    QString systemError(const char *text, const QString &path) const;
    // Moves `dir` one level down into `component`, creating it when asked.
    // Returns false iff it does not exist (or is a symbolic link) and
    // `create` is false; throws `createError` or `enterError` otherwise.
    bool enterOne(QDir &dir, const QString &component, bool create, const char *createError, const char *enterError) const;
    // Removes `fileName` in `dir`, or throws `error`.
    void removeFile(const QDir &dir, const QString &fileName, const char *error) const;

    // While saveAll runs: the staged files waiting for one file-system sync.
    std::unique_ptr<SaveBatch> _batch;
    std::vector<Recovery> _recoveries;
    // The hidden remains of removed and unfinished new letters met by the
    // load, cleared once it succeeded.
    QStringList _letterRemains;
    std::vector<LoadTask> _plan;

    // What each file was when this store last read or wrote it. A file is
    // known by its inode: a rename keeps it (a renamed object or a recovered
    // staged file takes the times the rename gave it), and another program
    // that replaces the file, or rewrites it in place, changes the inode,
    // the size or the times, or (within one tick) the bytes. Stamps of files
    // gone since are never met again.
    FileStampTable _stamps;
    // Where this store read or wrote files and letter directories, so that
    // one missing now counts as removed by another program, and one there
    // that it never had as another program's.
    KnownPaths _paths;

    // The directory each loaded or written letter id lives in, so that a
    // renumbering that lands in the same directory removes nothing.
    QMap<quint64, QString> _letterDirs;
};

} // namespace v1_0
} // namespace spec
