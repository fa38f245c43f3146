/*
 * Computes the names and paths of a data directory as strings, and reads such names back; no file
 * is opened and no state is kept. Numbers and hidden letter directories are recognised by a round
 * trip: the name is parsed, written again in the store's form and compared, so a change to how a
 * name is built must be matched where it is recognised. For messages, a path is made relative to
 * the root, given its decoded object name where it has one, then joined with the failure text.
 */
#include "datadirlayout_v1_0.h"

#include "base32.h"
#include "enums_v1_0.h"
#include "spec_v1_0.h"

#include <QDir>

namespace spec {
namespace v1_0 {
namespace layout {

QString letterRootName() { return QStringLiteral("letter"); }
QString contentFileName() { return QStringLiteral("content"); }
QString metadataFileName() { return QStringLiteral("metadata"); }
QString translationFileName() { return QStringLiteral("translation"); }

QString annotationFileName(int type)
{
    // The index is not checked: `type` must be below `nEnumValues`, as the loop in letterFileNames
    // keeps it.
    return QString::fromLatin1(declType_AnnotatedType.enumValues[type].id);
}

QStringList letterFileNames()
{
    QStringList names{contentFileName(), metadataFileName(), translationFileName()};
    for (quint32 type = 0; type < declType_AnnotatedType.nEnumValues; ++type)
        names << annotationFileName(int(type));
    return names;
}

QString numberDirName(quint64 number) { return QString::number(number); }

QStringList objectDirPath(const char *category, const DeclType *typeEnum, int type)
{
    QStringList path{QString::fromLatin1(category)};
    // Without a type enum, `type` is ignored and the path is the category alone.
    if (typeEnum)
        path << QString::fromLatin1(enumIdAt(typeEnum, type));
    return path;
}

QStringList letterDirPath(quint64 book, quint64 letter)
{
    return {letterRootName(), numberDirName(book), numberDirName(letter)};
}

EntryName classifyNumberDirName(const QString &name, quint64 *number)
{
    bool ok = false;
    const quint64 value = name.toULongLong(&ok, 10);
    // Numbers are 32 bits wide in keys; a wider one would collide with another.
    if (!ok || value > 0xffffffffu)
        return EntryName::Foreign;
    *number = value;
    // "7" is Written; "007" also sets 7 but is Other. "4294967296" has already been refused as
    // Foreign, with `number` untouched.
    return name == numberDirName(value) ? EntryName::Written : EntryName::Other;
}

QString objectFileName(const QString &name) { return toBase32(name); }

QString fittingObjectName(const QString &name)
{
    int bytes = 0;
    int end = 0;
    while (end < name.size()) {
        // A surrogate pair is measured and kept as one unit, so the cut never splits it.
        const bool pair = name.at(end).isHighSurrogate() && end + 1 < name.size() && name.at(end + 1).isLowSurrogate();
        const int width = pair ? 2 : 1;
        // Encoded alone, a code point takes as many bytes as within the name.
        bytes += name.midRef(end, width).toUtf8().size();
        // Tested before `end` moves, so the character that would exceed the limit is left out
        // whole.
        if (base32EncodedLength(size_t(bytes)) > size_t(maxFileNameBytes))
            break;
        end += width;
    }
    return name.left(end);
}

EntryName classifyObjectFileName(const QString &fileName, QString *name)
{
    switch (classifyBase32Name(fileName, name)) {
    case Base32Name::Written:
        return EntryName::Written;
    case Base32Name::OtherCase:
        return EntryName::Other;
    case Base32Name::NoName:
        break;
    }
    return EntryName::Foreign;
}

QString storeFilePrefix() { return QStringLiteral(".quodex-"); }
QString commitRecordName() { return QStringLiteral(".quodex-commit"); }
// The prefix ends in a hyphen, so ".quodex.lock" does not match. Hidden letter directories do
// match: a caller that means files must check the entry's type too.
bool isStoreFile(const QString &fileName) { return fileName.startsWith(storeFilePrefix()); }
QString lockFileName() { return QStringLiteral(".quodex.lock"); }

namespace {

QString removedLetterPrefix() { return storeFilePrefix() + QStringLiteral("removed-"); }
QString newLetterPrefix() { return storeFilePrefix() + QStringLiteral("new-"); }

// Returns true iff `name` is `prefix` followed by a number in the form
// QString::number gives in base 36: lower-case, no sign, no leading zero.
bool isNumberedName(const QString &name, const QString &prefix)
{
    if (!name.startsWith(prefix))
        return false;
    const QString digits = name.mid(prefix.size());
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, 36);
    // For 35 only "z" passes: "Z" and "0z" parse to 35 too, but are not what is written back. An
    // empty rest fails to parse.
    return ok && QString::number(value, 36) == digits;
}

} // namespace

QString removedLetterDirName(quint64 random) { return removedLetterPrefix() + QString::number(random, 36); }
QString newLetterDirName(quint64 random) { return newLetterPrefix() + QString::number(random, 36); }

bool isLetterRemainsDirName(const QString &name)
{
    return isNumberedName(name, removedLetterPrefix()) || isNumberedName(name, newLetterPrefix());
}

// An object file lies one directory down (its category) or two (category
// and type), never under the letters; no type directory's name decodes.
QString shownFile(const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    if (parts.size() < 2 || parts.size() > 3 || parts.front() == letterRootName() || parts.front() == QLatin1String(".."))
        return relative;
    QString name;
    // A name in another case still decodes, so it is shown with its object name too.
    if (classifyObjectFileName(parts.back(), &name) == EntryName::Foreign)
        return relative;
    return relative + QStringLiteral(" (\"") + name + QStringLiteral("\")");
}

QString shownPath(const QString &root, const QString &path) { return shownFile(QDir(root).relativeFilePath(path)); }

QString failureMessage(const char *text, const QString &shown, const QString &reason)
{
    // Gives, for example, "Error removing letter file letter/3/7/content: Permission denied"; an
    // empty reason leaves out the colon as well.
    QString message = QString::fromLatin1(text) + QLatin1Char(' ') + shown;
    if (!reason.isEmpty())
        message += QStringLiteral(": ") + reason;
    return message;
}

} // namespace layout
} // namespace v1_0
} // namespace spec
