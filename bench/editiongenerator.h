// EditionGenerator: writes a synthetic edition into a data directory for the
// benchmarks that load and save whole editions. One shape and seed always
// give the same bytes. Objects spread over every category and type, with
// property values in English and German; letters come in books, each letter
// directory holding the eight files: a text of several paragraphs, metadata,
// an English and a German translation and five annotation files whose
// annotations carry comments in both languages.
//
// It writes the files itself, not through the store's writers, on purpose:
// it is an independent statement of the file formats, and the benchmark's
// check that a save rewrites every file byte for byte compares the two.
//
// Every file is written exactly as the directory store writes it, so that
// loading the edition and saving it again rewrites identical bytes. What
// keeps the bytes canonical: sections in the order of the property
// enumeration, within one property a value without language first, then
// "en", then "de"; no value line that is blank without being empty, and no
// multi-line value, translation or comment that ends in an empty line;
// annotations of one type with distinct ranges, sorted by range; names
// unique within their directory.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

#include <random>

class EditionGenerator
{
public:
    struct Shape
    {
        int objects = 20000;
        int letters = 5000;
        int lettersPerBook = 100;
        quint32 seed = 1837;
    };

    explicit EditionGenerator(const Shape &shape);

    // Writes the edition into `root`, creating the directories it needs.
    // Returns false, with the reason in `error`, when a directory or a file
    // cannot be written; what was written until then stays.
    bool write(const QDir &root, QString *error);

    // The number of files and of their bytes that the last `write` wrote.
    int fileCount() const { return _files; }
    qint64 byteCount() const { return _bytes; }

private:
    bool writeObjects(const QDir &root, QString *error);
    bool writeLetters(const QDir &root, QString *error);
    bool writeFile(const QDir &dir, const QString &name, const QByteArray &bytes, QString *error);

    Shape _shape;
    std::mt19937 _random;
    int _files = 0;
    qint64 _bytes = 0;
};
