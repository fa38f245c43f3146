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
// crash; a save that returned is on disk; nothing outside the data directory
// is read, written or removed through a symbolic link inside it; two
// directory entries never load into one key, and an entry the store would
// not write under its exact name is either refused or left alone; a load
// that fails changes nothing in the directory; a failure is thrown, never
// swallowed.
#pragma once

#include "abstractdirfrontend.h"
#include "keyeditor.h"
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

    // The directory number of every book and letter id, as loaded or written.
    QMap<quint64, quint64> dirNumbers;

    // For tests: runs after each rename of a letter commit with the count of
    // renames done, so that a test can see the directory as a crash would
    // leave it.
    std::function<void(int renamed)> afterLetterRename;

protected:
    void loadAll() override;
    void saveAll() override;
    void removeFiles(const QByteArray &key, const spec::Value *value) override;
    void writeValue(const QByteArray &key, const spec::Value *value) override;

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

    void loadObjects(const ObjectCategory &category);
    void loadObjectFiles(const ObjectCategory &category, const QDir &dir, int type);
    void loadLetter(const QDir &letterDir, quint64 letterId, const QMap<QString, QString> &stagedByTarget);
    // Enters the directories `path` below the data directory for loading.
    // Returns false iff one is missing; throws when one is anything but a
    // readable directory, so that nothing loads as empty and is saved so.
    bool enterForLoad(const QStringList &path, QDir &dir) const;
    // Notes the store's own files left in `dir` by an unfinished save; the
    // load removes them (finishing a letter's commit) once it succeeded.
    void noteLeftovers(const QDir &dir);
    void finishRecovery();
    void writeObject(const ObjectCategory &category, int type, const QString &name, quint64 id);
    void saveObjects(const ObjectCategory &category);
    void saveLetters();
    void removeObjectFile(const ObjectCategory &category, const KeyEditor &key);
    void removeLetterFiles(const KeyEditor &key, const spec::Value *value);
    // Returns the directory number of the book with `bookId`.
    quint64 bookNumber(quint64 bookId);
    QString shown(const QString &path) const;

    // While saveAll runs: the staged files waiting for one file-system sync.
    std::unique_ptr<SaveBatch> _batch;
    std::vector<Recovery> _recoveries;

    // The directory each loaded or written letter id lives in, so that a
    // renumbering that lands in the same directory removes nothing.
    QMap<quint64, QString> _letterDirs;
};

} // namespace v1_0
} // namespace spec
