// Writes the seed corpus of every fuzz target from the sample edition into
// the directory given as the only argument, one folder per target:
//   fuzz_readers     each data file behind the byte that picks its reader
//   fuzz_linereader  each file as it is
//   fuzz_base32      each object's name and each file name
//   fuzz_keyeditor   each key of the loaded edition behind its length
//   fuzz_datadir     the edition unchanged (both save modes), each file
//                    replaced by its own bytes, each annotation file with
//                    its annotations in reverse order, and one letter added
#include "base32.h"
#include "dirfrontend_v1_0.h"
#include "exception.h"
#include "fuzzsupport.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdio>

namespace {

class SeedWriter
{
public:
    SeedWriter(const QString &root, const char *target) : _dir(root + QLatin1Char('/') + QLatin1String(target))
    {
        QDir(_dir).removeRecursively();
        QDir().mkpath(_dir);
    }

    // Writes `bytes` as one seed, once: a seed seen before is skipped.
    void add(const QByteArray &bytes)
    {
        if (_seen.contains(bytes))
            return;
        _seen.insert(bytes);
        QFile file(QStringLiteral("%1/seed-%2").arg(_dir).arg(_seen.size(), 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            std::exit(1);
        }
    }

private:
    QString _dir;
    QSet<QByteArray> _seen;
};

// Returns the annotations of an annotation file, each from its header line
// to the next, in reverse order. Files are written sorted, so a hand-edited
// file out of order is met only this way.
QByteArray reversedAnnotations(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    QList<QByteArray> annotations;
    for (const QByteArray &line : lines) {
        if (line.startsWith('@') || annotations.isEmpty())
            annotations.prepend(QByteArray());
        annotations.front() += line + '\n';
    }
    return annotations.join();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString edition = fuzzsupport::sampleEditionDir();
    const auto files = fuzzsupport::sampleFiles(edition);

    SeedWriter readers(out, "fuzz_readers");
    SeedWriter lines(out, "fuzz_linereader");
    SeedWriter names(out, "fuzz_base32");
    SeedWriter datadir(out, "fuzz_datadir");
    datadir.add(QByteArray(1, '\0'));
    datadir.add(QByteArray(1, '\1'));
    for (int i = 0; i < files.size(); ++i) {
        const auto &file = files[i];
        readers.add(char(fuzzsupport::fileKindOf(file.path)) + file.bytes);
        lines.add(file.bytes);
        const QString fileName = file.path.section(QLatin1Char('/'), -1);
        names.add(fileName.toUtf8());
        const QString name = fromBase32(fileName);
        if (!name.isEmpty())
            names.add(name.toUtf8());
        datadir.add(char(i % 2) + fuzzsupport::chunk(i, file.bytes));
        if (fuzzsupport::fileKindOf(file.path) == fuzzsupport::FileKind::Markup)
            datadir.add(char(i % 2) + fuzzsupport::chunk(i, reversedAnnotations(file.bytes)));
    }
    // A file added beside the edition's: a second letter file.
    for (const auto &file : files) {
        if (file.path.startsWith(QLatin1String("letter/")) && file.path.endsWith(QLatin1String("/metadata"))) {
            datadir.add(QByteArray(1, '\0') + fuzzsupport::chunk(0xff, "letter/9/9/metadata\n" + file.bytes));
            break;
        }
    }

    SeedWriter keys(out, "fuzz_keyeditor");
    try {
        spec::v1_0::DirFrontend store{QDir(edition)};
        store.load();
        store.forEach([&](QByteArray key, spec::Value *) { keys.add(char(key.size()) + key); });
    } catch (const Exception &e) {
        std::fprintf(stderr, "cannot load the sample edition: %s\n", qPrintable(e.message));
        return 1;
    }
    return 0;
}
