// The tree's store actions: what adding, renaming and deleting objects,
// books and letters does to the store, apart from any widget. The items'
// menus ask the user, call these, and then change the tree.
//
// Every function may throw Exception (the key accessors, the id counter, the
// directory store's file errors). An add whose commit throws takes back what
// it stored before the exception leaves it; nothing else is undone.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class SyncFrontend;

namespace spec {
struct KeyDecl;
} // namespace spec

namespace treeactions {

// Returns the class key of `classDecl` for the object `name`, in the category
// (and type) that `base` selects: a prefix (declPrefix or classTypePrefix
// of keys_v1_0.h) for a new object, the object's own key for a renamed one.
QByteArray classKey(const QByteArray &base, const spec::KeyDecl *classDecl, const QString &name);
// Returns the text-book key of book `number`.
QByteArray bookKey(quint32 number);
// Returns the text-letter key of letter `number` of the book with `bookId`.
QByteArray letterKey(quint64 bookId, quint32 number);

// Stores a fresh object reference under `key` and commits it, which writes
// the object's file (or records a book's number). Returns the new id, 0
// when the counter gave none (nothing stored then). When the commit throws,
// the reference is taken back first.
// REQUIRES: nothing is stored under `key`.
quint64 addReference(SyncFrontend &store, const QByteArray &key);
// Adds the letter under `key` with `lines` as its content (no annotations)
// and commits it, which writes all of its files. Returns its id, 0 when the
// counter gave none. When the commit throws, reference and content are
// taken back first.
// REQUIRES: nothing is stored under `key`.
quint64 addLetter(SyncFrontend &store, const QByteArray &key, const QStringList &lines);

// Returns true iff `text` is a decimal number of 1 to 2147483647 (blanks
// around it allowed): a text that letterNumberFromText reads as itself.
bool isLetterNumber(const QString &text);
// Returns the letter number typed as `text`: its number when isLetterNumber;
// anything else, zero and negative numbers included, gives 1.
quint32 letterNumberFromText(const QString &text);

} // namespace treeactions
