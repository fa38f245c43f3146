// A data directory built file by file for a test, read back whole, and a
// store described one line per entry, so that a test states the files it
// starts from and the entries and files it expects as plain tables.
#pragma once

#include "dirfrontend_v1_0.h"
#include "spec_v1_0.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QtTest>

#include <sys/stat.h>

using FileMap = QMap<QString, QByteArray>;
Q_DECLARE_METATYPE(FileMap)

namespace editionfixture {

using namespace spec::v1_0;
using namespace spec::v1_0::anon_value;

using FileMap = QMap<QString, QByteArray>;
inline void writeFiles(const QString &root, const FileMap &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = root + QLatin1Char('/') + it.key();
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (it.key().endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        file.write(it.value());
    }
}

// Every file under `root` (hidden ones included) with its bytes; a file that
// is not a regular one, or a large one, by what it is, so that reading the
// tree never blocks on a FIFO or reads gigabytes.
inline FileMap readTree(const QString &root)
{
    FileMap files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QByteArray bytes;
        if (info.isSymLink())
            bytes = "<link to " + QFile::encodeName(info.symLinkTarget()) + '>';
        else if (!info.isFile())
            bytes = "<special file>";
        else if (info.size() > (1 << 20))
            bytes = "<" + QByteArray::number(info.size()) + " bytes>";
        else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            bytes = file.readAll();
        }
        files.insert(QDir(root).relativeFilePath(path), bytes);
    }
    return files;
}

// Copies the directory tree `from` to `to`, as a crash at this moment would
// leave it on disk. A FIFO or socket comes over as a FIFO, which readTree
// tells from a file as it tells the original, and is never opened.
inline void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        const QFileInfo info(path);
        if (info.isSymLink())
            QFile::link(info.symLinkTarget(), target);
        else if (info.isDir())
            QDir().mkpath(target);
        else if (!info.isFile())
            ::mkfifo(QFile::encodeName(target).constData(), 0600);
        else
            QFile::copy(path, target);
    }
}

inline QString describeValue(const spec::Value *value)
{
    const spec::ValueType *type = value->valueType();
    if (type == &valueType_TextLine)
        return QLatin1Char('\'') + static_cast<const value_TextLine *>(value)->text + QLatin1Char('\'');
    if (type == &valueType_TextMultiline)
        return QLatin1Char('[') + static_cast<const value_TextMultiline *>(value)->text.join(QLatin1Char('|')) + QLatin1Char(']');
    if (type == &valueType_PersonSex)
        return QStringLiteral("sex %1").arg(static_cast<const value_PersonSex *>(value)->sex);
    if (type == &valueType_ObjectRef)
        return QStringLiteral("#%1").arg(static_cast<const value_ObjectRef *>(value)->id);
    const auto *content = static_cast<const value_TextAnnotated *>(value);
    QStringList parts{QLatin1Char('[') + content->text.join(QLatin1Char('|')) + QLatin1Char(']')};
    for (const Annotation &a : content->comments)
        parts << QStringLiteral("@%1.%2-%3.%4 punc %5 type %6 #%7").arg(a.pbegin).arg(a.wbegin).arg(a.pend).arg(a.wend).arg(a.punc).arg(a.type).arg(a.id);
    return parts.join(QLatin1Char(' '));
}

// One entry as a line: the declaration, the fields after the key-type, the value.
inline QString describeEntry(const QByteArray &bytes, const spec::Value *value)
{
    const KeyEditor key(&metaSpec, bytes);
    QStringList fields{key.typeName()};
    for (unsigned i = 1; i < key.setFieldCount(); ++i)
        fields << key.fieldText(i, false);
    return fields.join(QLatin1Char(' ')) + QStringLiteral(" = ") + describeValue(value);
}

// One line per entry, in key order.
inline QStringList describeStore(const SyncFrontend &store)
{
    QStringList lines;
    store.forEach([&](QByteArray bytes, spec::Value *value) { lines << describeEntry(bytes, value); });
    return lines;
}

// Loads `store` with `workers` threads reading beside the loading one and
// returns "ok" followed by the store described, or the failure alone.
inline QStringList loadDescribed(DirFrontend &store, int workers)
{
    store.loadWorkers = workers;
    QString result = QStringLiteral("ok");
    try {
        store.load();
    } catch (const Exception &e) {
        result = e.message;
    }
    QStringList described{result};
    if (result == QLatin1String("ok"))
        described += describeStore(store);
    return described;
}

inline QByteArray classKey(const spec::KeyDecl *decl, const QString &name, int type = -1)
{
    KeyEditor key(decl);
    if (type >= 0)
        key.setUInt(1, quint64(type) + 1);
    key.setString(decl->nFields - 1, name);
    return key.bytes();
}

inline QByteArray objectKey(const spec::KeyDecl *decl, quint64 id, quint64 property, quint64 language)
{
    KeyEditor key(decl);
    key.setUInt(1, id);
    key.setUInt(2, property);
    key.setUInt(3, language);
    return key.bytes();
}

inline QByteArray letterKey(quint64 bookId, quint64 number)
{
    KeyEditor key(&keyDecl_TextLetter);
    key.setUInt(1, bookId);
    key.setUInt(2, number);
    return key.bytes();
}

inline QByteArray letterIdKey(const spec::KeyDecl *decl, quint64 letterId, quint64 second = 0, quint64 third = 0)
{
    KeyEditor key(decl);
    key.setUInt(1, letterId);
    if (decl->nFields > 2)
        key.setUInt(2, second);
    if (decl->nFields > 3)
        key.setUInt(3, third);
    return key.bytes();
}

} // namespace editionfixture
