// Where everything of an edition lives in its data directory (schema 1.0):
// the names of category, type, book and letter directories, of a letter's
// eight files and of object files, and which directory entries the store
// owns. Every path the directory store builds or recognises comes from here.
//
//   <category>/[<type>/]<object file>   object file: lower-case base32 of the name
//   letter/<book>/<letter>/<file>       book, letter: decimal numbers
//
// Invariants: a name maps to exactly one object file name and a number to
// exactly one directory name; an entry that the store would not write under
// that exact name is never taken for the object, book or letter it resembles.
#pragma once

#include <QString>
#include <QStringList>

namespace spec {
struct DeclType;
}

namespace spec {
namespace v1_0 {
namespace layout {

// The directory of the letters, beside the object categories.
QString letterRootName();

// The eight files of a letter, in the order they are written: "content",
// "metadata", "translation", then one per annotated type in the type's order.
QStringList letterFileNames();
QString contentFileName();
QString metadataFileName();
QString translationFileName();
// Returns the annotation file of annotated-type position `type` (0 to 4).
QString annotationFileName(int type);

// Returns the directory name of book or letter `number`.
QString numberDirName(quint64 number);

// The directories, from the data directory down, of the objects of the
// category directory `category`; of type position `type` when the category
// has types (`typeEnum` not null).
QStringList objectDirPath(const char *category, const DeclType *typeEnum, int type);
// The directories, from the data directory down, of letter `letter` of book `book`.
QStringList letterDirPath(quint64 book, quint64 letter);

enum class EntryName {
    Written,    // exactly what the store writes
    Other,      // stands for something, but not in the written form
    Foreign     // stands for nothing the store knows; left alone
};

// Classifies a book or letter directory name. A name that reads as a decimal
// number of at most 32 bits (blanks, sign or leading zeros allowed) sets
// `number` and is Written iff it equals numberDirName(number), Other
// otherwise; any other name is Foreign.
EntryName classifyNumberDirName(const QString &name, quint64 *number);

// Returns the file name of the object called `name`: its lower-case base32.
QString objectFileName(const QString &name);

// The longest file name, in bytes, that the file systems of editions take.
constexpr int maxFileNameBytes = 255;
// Returns the longest start of `name`, cut between characters (code points),
// whose objectFileName has at most maxFileNameBytes: `name` itself iff it
// fits. Bounds a name before it is stored, not at its file's write.
QString fittingObjectName(const QString &name);

// Classifies an object file name. A name that decodes to non-empty UTF-8
// without U+0000 sets `name` and is Written iff it equals objectFileName of
// that name (Other: another case); anything else is Foreign.
EntryName classifyObjectFileName(const QString &fileName, QString *name);

// Every file the store creates for itself starts with this: staged files and
// commit records. Hidden, so no listing of objects or letters meets them.
QString storeFilePrefix();
// The record of a letter commit whose renames are under way.
QString commitRecordName();
// Returns true iff `fileName` is one of the store's own files.
bool isStoreFile(const QString &fileName);
// The hidden directory, in its book directory, that a removed letter's
// directory is renamed to before what it holds is removed, from `random`.
QString removedLetterDirName(quint64 random);
// The hidden directory, in its book directory, where a new letter is built
// before it is renamed to its number, from `random`.
QString newLetterDirName(quint64 random);
// Returns true iff `name` is exactly what removedLetterDirName or
// newLetterDirName gives for some number: the remains that a removal or a
// crash leaves in a book directory. Any other name, hidden or not, is no
// store's.
bool isLetterRemainsDirName(const QString &name);
// The lock of an open data directory, in its root; not a store file, so no
// clean-up of leftovers ever removes it.
QString lockFileName();

// Returns `relative`, a path relative to the data directory, as messages
// show it: an object file's path is followed by ` ("<name>")`, the name its
// file name decodes to, so that no one needs a converter to read it. Any
// other path (letters, directories, the store's own files) is left as it is.
QString shownFile(const QString &relative);
// Returns `path` relative to the data directory `root`, as shownFile shows it.
QString shownPath(const QString &root, const QString &path);
// Returns the message of a failure on a file or directory: "<text> <shown>",
// and ": <reason>" when the system gave one.
QString failureMessage(const char *text, const QString &shown, const QString &reason);

} // namespace layout
} // namespace v1_0
} // namespace spec
