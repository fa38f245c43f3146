// What the benchmarks of the desktop program share: the offscreen platform
// unless another is asked for, the shape of the synthetic edition and the
// number of rounds from the command line ("--objects N", "--letters N",
// "--rounds N"), and that edition written into a temporary folder.
#pragma once

#include "editiongenerator.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// Selects the offscreen platform unless QT_QPA_PLATFORM names one.
// REQUIRES: called before the QApplication is created.
inline void preferOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline EditionGenerator::Shape shapeFromArguments(int argc, char **argv)
{
    EditionGenerator::Shape shape;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--objects") == 0)
            shape.objects = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--letters") == 0)
            shape.letters = std::atoi(argv[i + 1]);
    }
    return shape;
}

// Returns the number after "--rounds", or `fallback` when there is none
// (or it is below 1).
inline int roundsFromArguments(int argc, char **argv, int fallback)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0 && std::atoi(argv[i + 1]) > 0)
            return std::atoi(argv[i + 1]);
    }
    return fallback;
}

// Writes an edition of `shape` into `dir` and prints its size. Returns false,
// with the reason on the standard error, when it cannot.
inline bool writeEdition(const EditionGenerator::Shape &shape, const QString &dir)
{
    QString error;
    EditionGenerator generator(shape);
    if (!generator.write(QDir(dir), &error)) {
        std::fprintf(stderr, "cannot generate the edition: %s\n", qPrintable(error));
        return false;
    }
    std::printf("edition: %d objects, %d letters (%d files, %.1f MB)\n", shape.objects, shape.letters,
                generator.fileCount(), generator.byteCount() / 1e6);
    return true;
}

// The edition a benchmark starts from: the shape the command line asks for,
// written into a temporary folder that goes with it.
class GeneratedEdition
{
public:
    GeneratedEdition(int argc, char **argv)
        : shape(shapeFromArguments(argc, argv))
        , _written(_folder.isValid() && writeEdition(shape, _folder.path()))
    {
    }

    // False when the edition could not be written; the reason is on the
    // standard error then.
    bool isWritten() const { return _written; }
    QString path() const { return _folder.path(); }

    const EditionGenerator::Shape shape;

private:
    QTemporaryDir _folder;
    const bool _written;
};

} // namespace bench
