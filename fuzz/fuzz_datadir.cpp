// Fuzzes a whole data directory: a copy of the sample edition in which the
// input replaces the bytes of some files is loaded, every key is saved, the
// directory is loaded again and both stores must hold the same entries; a
// second save must then write the same files.
//
// Input: one mode byte (bit 0 clear: save all at once, as ending a
// suspension does; set: commit every object, book and letter key one by
// one), then chunks of `fuzzsupport::chunk`. A chunk whose index is past the
// sample files adds a file: its first line is the path, the rest the bytes,
// so that stray, hidden and twin names are tried too. A load that throws
// FrontendException is a fine outcome if it left every file as it was.
// Findings: a crash, a sanitizer report, a failed save of what loaded, a
// failed reload of what was saved, a store that differs after the round
// trip, a second save that writes other bytes, a failed load that changed
// the directory.
#include "dirfrontend_v1_0.h"
#include "exception.h"
#include "fuzzsupport.h"
#include "keyeditor.h"
#include "keys_v1_0.h"
#include "spec_v1_0.h"
#include "value.h"
#include "values_v1_0.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QTextCodec>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace spec::v1_0;
using namespace spec::v1_0::anon_value;
using FileMap = QMap<QString, QByteArray>;

namespace {

QVector<fuzzsupport::SampleFile> samples;
QString root;

[[noreturn]] void finding(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "finding: %s\n%s\n", what, qPrintable(detail));
    std::abort();
}

FileMap readTree()
{
    FileMap files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            finding("a file of the directory cannot be read", path);
        files.insert(QDir(root).relativeFilePath(path), file.readAll());
    }
    return files;
}

// Writes the files; one that cannot be written (its path runs through a
// file written before) is left out: readTree() tells what was written.
void writeTree(const FileMap &files)
{
    QDir(root).removeRecursively();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = root + QLatin1Char('/') + it.key();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(it.value());
    }
}

// Returns true iff `path` names a file inside the data directory.
bool isInsidePath(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() > 4 || path.size() > 200 || path.contains(QChar(0)))
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// An annotation's id is a handle a load hands out in the order it reads
// the annotation files, and a save writes them sorted: a file out of order
// gets other ids on the reload. The description names each annotation by its
// place in its letter's sorted list instead, in its record and in the keys
// of its comment texts.
using AnnotationPlaces = QHash<quint64, QHash<quint64, quint64>>; // letter id -> annotation id -> place

AnnotationPlaces annotationPlaces(const spec::v1_0::DirFrontend &store)
{
    AnnotationPlaces places;
    store.forEach([&](QByteArray key, spec::Value *value) {
        const KeyEditor editor(store.metaSpec, key);
        if (editor.decl() != &keyDecl_TextContent)
            return;
        const auto &comments = static_cast<value_TextAnnotated *>(value)->comments;
        QHash<quint64, quint64> &letter = places[editor.getUInt(letterIdField)];
        for (int i = 0; i < comments.size(); ++i)
            letter.insert(comments[i].id, quint64(i) + 1);
    });
    return places;
}

// One line per entry, the key in hex, followed by the value's dump, sorted
// by key; all of it through one stream, since a store holds hundreds of
// entries.
QStringList describe(const spec::v1_0::DirFrontend &store)
{
    const AnnotationPlaces places = annotationPlaces(store);
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    store.forEach([&](QByteArray key, spec::Value *value) {
        KeyEditor editor(store.metaSpec, key);
        const bool isContent = editor.decl() == &keyDecl_TextContent;
        const bool isComment = editor.decl() == &keyDecl_TextComment;
        const QHash<quint64, quint64> letter =
            isContent || isComment ? places.value(editor.getUInt(letterIdField)) : QHash<quint64, quint64>();
        if (isComment) {
            const quint64 id = editor.getUInt(commentIdField);
            editor.setUInt(commentIdField, letter.value(id, id));
        }
        std::fprintf(out, "\x01%s = ", editor.bytes().toHex(' ').constData());
        if (isContent) {
            value_TextAnnotated named = *static_cast<value_TextAnnotated *>(value);
            for (Annotation &annotation : named.comments)
                annotation.id = quint32(letter.value(annotation.id));
            named.dumpTo(out);
        } else {
            value->dumpTo(out);
        }
    });
    std::fclose(out);
    QStringList entries = QString::fromUtf8(buffer, int(size)).split(QLatin1Char('\x01'), Qt::SkipEmptyParts);
    std::free(buffer);
    entries.sort();
    return entries;
}

QString firstDifference(const QStringList &a, const QStringList &b)
{
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        if (a.value(i) != b.value(i))
            return QStringLiteral("entry %1:\n  first:  %2\n  second: %3").arg(i).arg(a.value(i), b.value(i));
    }
    return QString();
}

QString filesDifference(const FileMap &a, const FileMap &b)
{
    QStringList paths = a.keys() + b.keys();
    paths.removeDuplicates();
    for (const QString &path : paths) {
        if (a.value(path) != b.value(path) || a.contains(path) != b.contains(path))
            return path;
    }
    return QString();
}

bool isSavedOnItsOwn(const spec::KeyDecl *decl)
{
    return decl == &keyDecl_PersonClass || decl == &keyDecl_LocationClass || decl == &keyDecl_BibliographyClass
           || decl == &keyDecl_PhilCommentClass || decl == &keyDecl_HistCommentClass || decl == &keyDecl_IntroClass
           || decl == &keyDecl_TextBook || decl == &keyDecl_TextLetter;
}

void saveEveryKey(DirFrontend &store, bool oneByOne)
{
    if (!oneByOne) {
        store.suspendSync();
        store.resumeSync();
        return;
    }
    QList<QByteArray> keys;
    store.forEach([&](QByteArray key, spec::Value *) {
        if (isSavedOnItsOwn(KeyEditor(store.metaSpec, key).decl()))
            keys.append(key);
    });
    for (const QByteArray &key : keys)
        store.commit(key);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    samples = fuzzsupport::sampleFiles(fuzzsupport::sampleEditionDir());
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    root = QStringLiteral("%1/quodex-fuzz-datadir-%2").arg(base).arg(getpid());
    std::atexit([] { QDir(root).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool oneByOne = data[0] & 1;
    FileMap files;
    for (const auto &sample : samples)
        files.insert(sample.path, sample.bytes);
    for (size_t pos = 1; pos + fuzzsupport::chunkHeaderSize <= size;) {
        const int index = data[pos];
        const size_t length = qMin(size_t(data[pos + 1]) << 8 | data[pos + 2], size - pos - fuzzsupport::chunkHeaderSize);
        pos += fuzzsupport::chunkHeaderSize;
        const QByteArray bytes(reinterpret_cast<const char *>(data) + pos, int(length));
        pos += length;
        if (index < samples.size()) {
            files.insert(samples[index].path, bytes);
            continue;
        }
        const int lineEnd = bytes.indexOf('\n');
        const QString path = QString::fromUtf8(bytes.left(lineEnd));
        if (lineEnd > 0 && isInsidePath(path))
            files.insert(path, bytes.mid(lineEnd + 1));
    }
    writeTree(files);
    const FileMap written = readTree();

    QStringList loaded;
    {
        DirFrontend store{QDir(root)};
        try {
            store.load();
        } catch (const FrontendException &) {
            const QString changed = filesDifference(written, readTree());
            if (!changed.isNull())
                finding("a failed load changed the directory", changed);
            return 0;
        }
        loaded = describe(store);
        try {
            saveEveryKey(store, oneByOne);
        } catch (const Exception &e) {
            finding("saving what was loaded failed", e.message);
        }
    }
    const FileMap saved = readTree();

    DirFrontend again{QDir(root)};
    try {
        again.load();
    } catch (const Exception &e) {
        finding("loading what was saved failed", e.message);
    }
    const QString difference = firstDifference(loaded, describe(again));
    if (!difference.isNull())
        finding("the store changed on a save and a reload", difference);
    try {
        saveEveryKey(again, oneByOne);
    } catch (const Exception &e) {
        finding("saving again failed", e.message);
    }
    const QString rewritten = filesDifference(saved, readTree());
    if (!rewritten.isNull())
        finding("a second save wrote other bytes", rewritten);
    return 0;
}
