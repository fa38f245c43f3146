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
#include "datadiraccess_v1_0.h"
#include "datafileloaders_v1_0.h"
#include "filestamptable.h"
#include "keyeditor.h"
#include "knownpaths.h"
#include "lettercommit.h"
#include "loadplan_v1_0.h"
#include "overwritecheck_v1_0.h"
#include "regularfile.h"
#include "savebatch_v1_0.h"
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
    using LoadFile = LoadPlan::LoadFile;
    using LoadTask = LoadPlan::LoadTask;
    using Recovery = LoadPlan::Recovery;
    using Target = OverwriteCheck::Target;

    // `bookId` is the id of the book stored last, which its letters follow.
    void storePlanned(LoadTask &task, quint64 &bookId);
    void storeObjectFile(LoadTask &task);
    void storeLetter(LoadTask &task, quint64 bookId);
    void storeLetterFile(LoadFile &file, quint64 letterId, anon_value::value_TextAnnotated *content);
    // Hands the values of `entries` to the store under their keys, at the
    // end of the load.
    void stageEntries(std::vector<ParsedEntry> &entries);
    // Returns a new value of `T`, staged for `key`.
    template <typename T>
    T *stageNew(const QByteArray &key)
    {
        auto *value = static_cast<T *>(T::create());
        stageValue(key, value);
        return value;
    }
    // Keeps the stamp of the file read, or throws what stands in the way of
    // its bytes: not a regular file, or not readable whole.
    void checkRead(const LoadFile &file);
    void finishRecovery();
    // Runs `parse` over the bytes of `file`; what it throws names that file.
    void parseIn(const LoadFile &file, const std::function<void()> &parse) const;
    void writeObject(const ObjectCategory &category, int type, const QString &name, quint64 id);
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
    // Returns the directory number of the book with `bookId`.
    quint64 bookNumber(quint64 bookId);

    // While saveAll runs: the staged files waiting for one file-system sync.
    std::unique_ptr<SaveBatch> _batch;
    std::vector<Recovery> _recoveries;
    // The hidden remains of removed and unfinished new letters met by the
    // load, cleared once it succeeded.
    QStringList _letterRemains;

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
    // Enters and makes the directories below dir(), running afterDiskStep.
    DataDirAccess _dirs;
    // Notes in _stamps and _paths what this store wrote, and looks at the
    // files a commit replaces by them.
    OverwriteCheck _check;
};

} // namespace v1_0
} // namespace spec
