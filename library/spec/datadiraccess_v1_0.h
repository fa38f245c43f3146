// How a store reaches into its data directory: entering and making the
// directories of categories, books and letters, opening a letter's commit,
// removing a file, and naming files in messages relative to the data
// directory.
//
// Invariants: a symbolic link is never entered nor followed, so nothing
// outside the data directory is read, written or removed through one; a
// directory made here is synced into its parent before anything goes into
// it; every failure is thrown with the file it concerns, never swallowed.
#pragma once

#include "lettercommit.h"

#include <QDir>
#include <QStringList>

#include <functional>
#include <memory>

namespace spec {
namespace v1_0 {

class DataDirAccess
{
public:
    // Access to `dir`, running `afterDiskStep` (when set) after each change
    // on disk, so that a test can see the directory as a crash would leave it.
    DataDirAccess(const QDir &dir, const std::function<void()> &afterDiskStep);

    // Each returns the directory reached from the data directory; `create`
    // asks to create what is missing and tells whether the directory was
    // reached. Throws FrontendException when creating or entering fails.
    QDir enterCategoryDirs(const QStringList &names, bool &create) const;
    QDir enterLetterDir(quint64 book, quint64 letter, bool &create) const;
    // Throws what enterLetterDir does for a symbolic link on the way to the
    // letter's directory, creating nothing.
    void refuseLinkedLetterDirs(quint64 book, quint64 letter) const;
    // Returns the commit that writes letter `letter` of book `book`: into
    // its directory, or, when that is missing, into a new one that appears
    // whole. Makes nothing for a new letter (see makeBookDir).
    std::unique_ptr<LetterCommit> letterCommit(quint64 book, quint64 letter);
    // Makes the letter root and the directory of book `book` when missing.
    void makeBookDir(quint64 book);
    // Throws "Error removing letter file" naming every entry of the letter
    // directory at `letterPath` that is neither one of the letter's eight
    // files nor one of the store's own files; a directory among them too.
    void refuseForeignEntries(const QString &letterPath) const;
    // Removes the letter directory `letterDir` from its book's listing for
    // good, then its files, or throws and leaves it as it was.
    void removeLetterDir(const QDir &letterDir) const;
    // Removes `fileName` in `dir`, or throws `error`.
    void removeFile(const QDir &dir, const QString &fileName, const char *error) const;
    // Runs the test hook after a change on disk.
    void step() const;

    // The data directory.
    const QDir &dir() const { return _dir; }
    QString shown(const QString &path) const;
    // Returns "<text> <file>", and ": <reason>" when there is one.
    QString fileError(const char *text, const QString &path, const QString &reason = QString()) const;
    // The same with the reason errno gives.
    QString systemError(const char *text, const QString &path) const;

private:
    // Moves `dir` one level down into `component`, creating it when asked.
    // Returns false iff it does not exist (or is a symbolic link) and
    // `create` is false; throws `createError` or `enterError` otherwise.
    bool enterOne(QDir &dir, const QString &component, bool create, const char *createError, const char *enterError) const;
    // Enters `component` of `d` like enterOne, creating it when missing; a
    // directory it creates is synced into its parent before it returns.
    void enterMaking(QDir &d, const QString &component, const char *createError, const char *enterError) const;

    QDir _dir;
    const std::function<void()> &afterDiskStep;
};

} // namespace v1_0
} // namespace spec
