// Helpers shared by the fuzz targets and the program that writes their seed
// corpora: the sample edition as a sorted list of files, and the layout of
// the inputs that address one of those files.
//
// Invariant: the seed writer and the targets read the sample edition through
// the same `sampleFiles`, so a file index in a seed names the same file in
// the target.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QVector>

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

struct SampleFile
{
    QString path; // relative to the edition's directory
    QByteArray bytes;
};

// Returns every file of the edition at `root` (hidden ones included), sorted
// by path. An edition that cannot be read ends the program: a fuzz run
// without its files would test nothing.
inline QVector<SampleFile> sampleFiles(const QString &root)
{
    QVector<SampleFile> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            std::abort();
        }
        files.append({QDir(root).relativeFilePath(path), file.readAll()});
    }
    std::sort(files.begin(), files.end(), [](const SampleFile &a, const SampleFile &b) { return a.path < b.path; });
    if (files.isEmpty()) {
        std::fprintf(stderr, "no sample edition at %s\n", qPrintable(root));
        std::abort();
    }
    return files;
}

inline QString sampleEditionDir() { return QStringLiteral(QUODEX_EXAMPLES_DIR "/sample-edition"); }

// A data file's kind, as the reader target selects the reader by its first byte.
enum class FileKind : unsigned char { Properties, Translation, Markup, Content, Count };

// Returns the kind of the data file at `path` in a data directory.
inline FileKind fileKindOf(const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    if (path.startsWith(QLatin1String("letter/"))) {
        if (name == QLatin1String("content"))
            return FileKind::Content;
        if (name == QLatin1String("translation"))
            return FileKind::Translation;
        if (name != QLatin1String("metadata"))
            return FileKind::Markup;
    }
    return FileKind::Properties;
}

// One file of the directory target: an index into the sample files (one
// past them adds a file, its path on the first line of the bytes), then the
// length of the bytes, big-endian.
constexpr int chunkHeaderSize = 3;

inline QByteArray chunk(int fileIndex, const QByteArray &bytes)
{
    const int length = qMin(bytes.size(), 0xffff);
    QByteArray out;
    out.append(char(fileIndex & 0xff));
    out.append(char((length >> 8) & 0xff));
    out.append(char(length & 0xff));
    return out + bytes.left(length);
}

} // namespace fuzzsupport
