// The plan-and-read half of loading a data directory of schema 1.0. The walk
// lists the directories in the load's order and plans one task per object
// file, book and letter directory; workers then read and parse what each
// task names. Putting the results into a store is the loader's part.
//
// Invariants: nothing here writes to the disk or touches a store; the tasks
// stand in the order in which the store takes their ids, and a walk that
// fails ends the plan with its failure as a task, so that it is met only
// after everything planned before it; the feed publishes only tasks
// planned whole, and is closed when the walk ends, however it ends; the walk
// shares nothing with other threads but the published tasks (it has a
// data directory of its own), so it may run on a thread of its own while
// they are read and stored; readPlanned touches nothing but its
// task and its thread's buffers, so tasks are read on any thread in any
// order; nothing is read through a symbolic link: each directory below the
// data directory is opened once, without following a link, and what it
// holds is listed and opened relative to that descriptor, which the tasks
// reading there hold until read or dropped; an entry the store would not
// write under its exact name is refused or left alone, never planned under
// another.
#pragma once

#include "chunkedlist.h"
#include "datadiraccess_v1_0.h"
#include "datafileloaders_v1_0.h"
#include "directorylisting.h"
#include "inorderpipeline.h"
#include "lettercommit.h"
#include "regularfile.h"

#include <QDir>
#include <QStringList>

#include <exception>
#include <functional>
#include <vector>

namespace spec {
namespace v1_0 {

struct ObjectCategory;

class LoadPlan
{
public:
    // One file a load reads; a worker fills in its bytes' fate and parse.
    // The plan holds every file at once, so its path is kept as two shared
    // texts, its directory's and its name as listed, and made when needed.
    struct LoadFile
    {
        QString dirPath;                            // ends with '/'
        QString name;
        DirectoryListing::Handle dir;               // an object file's directory, held until read
        const char *openError = nullptr;
        DataFileKind kind = DataFileKind::Properties;
        int slot = 0;                               // a letter file's slot (LetterSlot)
        quint64 pathKey = 0;                        // KnownPaths' key of its path as written
        const PropertyTarget *target = nullptr;     // a properties file's; lives as long as the program
        RegularFile::Content file;
        ParsedFile parsed;
        std::exception_ptr failure;                 // what reading or parsing threw

        QString path() const { return dirPath + name; }
    };
    // One step of a load, planned by the walk: an object file, a book, or a
    // letter directory, which the worker lists and reads whole.
    // What only the task of a letter holds, apart: the plan keeps every
    // task for the whole load, and most are object files.
    struct LetterPart
    {
        QString path;                               // its directory
        QString relative;                           // its directory, relative to the data directory
        DirectoryListing::Handle book;              // its book's directory, held until read,
        QByteArray bookEntry;                       // or the letter root and the book's name there
        QByteArray entry;                           // its directory's name in its book
        int listError = 0;                          // errno of a listing that failed
        LetterCommit::Leftovers leftovers;
    };
    struct LoadTask
    {
        enum Kind { ObjectFile, Book, Letter, Failure };
        Kind kind = Failure;
        int type = -1;                              // ObjectFile: type position, -1 for none
        const ObjectCategory *category = nullptr;   // ObjectFile
        QByteArray classKey;                        // ObjectFile: its class key, made by the worker
        quint64 number = 0;                         // Book, Letter
        LoadFile objectFile;                        // ObjectFile
        std::vector<LoadFile> files;                // Letter: those it holds
        std::unique_ptr<LetterPart> letter;         // Letter
        std::exception_ptr failure;                 // Failure
    };
    // The store's own files an unfinished save left in one directory.
    struct Recovery
    {
        QDir dir;
        LetterCommit::Leftovers leftovers;
    };

    // A plan of the data directory `dirs` reaches, empty until walked.
    explicit LoadPlan(const DataDirAccess &dirs);

    // Plans every object file, book and letter in the load's order,
    // publishing them to feed() as it goes; a failure of the library's own
    // ends the plan as its last task. Whatever ends it, the feed is closed.
    // Once the feed is abandoned, the walk ends at its next task.
    void walk();
    // The tasks planned; the loader empties each once it is stored.
    ChunkedList<LoadTask> &tasks() { return _plan; }
    // The count of tasks planned whole, for the loader's pipeline.
    InOrderPipeline::Feed &feed() { return _feed; }
    // Returns how many files the plan reads at most, and sets `letterCount`
    // to the number of its letters.
    // REQUIRES: feed() is closed.
    size_t countFiles(size_t &letterCount) const;
    // Returns the leftovers of unfinished saves the walk met in object
    // directories, to be recovered once the whole load succeeded.
    std::vector<Recovery> takeRecoveries() { return std::move(_recoveries); }
    // Returns the hidden remains of removed and unfinished new letters met
    // by the walk, to be cleared once the whole load succeeded.
    QStringList takeLetterRemains() { return std::move(_letterRemains); }

    // Runs on a worker thread: touches nothing but the task.
    static void readPlanned(LoadTask &task);

private:
    const QDir &dir() const { return _dirs.dir(); }

    // Appends `task` to the plan and publishes the tasks now planned whole,
    // a few at a time; throws when the walk is to stop.
    void plan(LoadTask &&task);

    void planObjects(const ObjectCategory &category);
    // Plans the books of the letter root, when there is one.
    void planLetters();
    // Plan a book directory of the letter root with its letters, and one
    // letter directory of a book.
    void planBook(const DirectoryListing::Handle &root, const QString &rootPath, const DirectoryListing &books,
                  const DirectoryListing::Entry &bookDir);
    // `book` is the book's directory, or the letter root when `bookEntry`
    // names the book there.
    void planLetter(const DirectoryListing::Handle &book, const QByteArray &bookEntry, const QString &bookPath,
                    const QString &bookRelative, const DirectoryListing &letters,
                    const DirectoryListing::Entry &letterDir);
    // Returns the number of the book or letter directory `name` in `dirPath`, or throws.
    quint64 numberDirectory(const QString &dirPath, const DirectoryListing &siblings, const QString &name,
                            const char *what, const char *invalidError) const;
    // Returns the book or letter directories of `listing`, which must outlive
    // the entries returned.
    std::vector<const DirectoryListing::Entry *> numberDirectories(const QString &dirPath,
                                                                   const DirectoryListing &listing) const;
    // Notes the remains of removed or unfinished new letters among the
    // entries of the book directory `bookPath`; the load clears them.
    void noteLetterRemains(const QString &bookPath, const DirectoryListing &letters);
    // Throws when `entry`, listed in `parentPath`, is a symbolic link.
    void refuseLink(const QString &parentPath, const DirectoryListing::Entry &entry) const;
    // Returns the listing of `dir`, found at `path`, or throws "Error reading directory".
    DirectoryListing listForLoad(const DirectoryListing::Handle &dir, const QString &path) const;
    // Opens `name` in `parent`, found at `parentPath`, or throws "Error reading directory".
    DirectoryListing::Handle openForLoad(const DirectoryListing::Handle &parent, const QString &parentPath,
                                         const QString &name) const;
    // Opens the directories `path` below the data directory one by one,
    // once enterForLoad entered them, or throws.
    DirectoryListing::Handle openEntered(const QStringList &path) const;
    static void readLetter(LoadTask &task);
    // Plans and reads `letterFile` when the letter's `listing` of `dirPath` holds it.
    static void readLetterFile(LoadTask &task, const DirectoryListing::Handle &dir, const QString &dirPath,
                               const DirectoryListing &listing, const LetterFile &letterFile);
    // Reads and parses `file`, `name` in the directory open as `dir`.
    static void readFile(LoadFile &file, int dir, const char *name);
    // Enters the directories `path` below the data directory for loading.
    // Returns false iff one is missing; throws when one is anything but a
    // readable directory, so that nothing loads as empty and is saved so.
    bool enterForLoad(const QStringList &path, QDir &dir) const;
    // Notes the store's own files left in `dir` by an unfinished save; the
    // load removes them (finishing a letter's commit) once it succeeded.
    void noteLeftovers(const QDir &dir, const DirectoryListing &listing);

    // The walk makes no change on disk: nothing to observe.
    const std::function<void()> _noDiskSteps;
    // A copy of the store's own, so that naming a file here shares nothing
    // with the thread that stores.
    const DataDirAccess _dirs;
    ChunkedList<LoadTask> _plan;
    InOrderPipeline::Feed _feed;
    size_t _objectFiles = 0;
    size_t _letters = 0;
    std::vector<Recovery> _recoveries;
    QStringList _letterRemains;
    // How many more books may stay open for their letters: the rest are
    // opened again for each letter, so that no edition runs out of descriptors.
    size_t _booksToHold = 0;
};

} // namespace v1_0
} // namespace spec
