// Times loading and saving a whole edition through the directory store
// against plain file access to the same files in the same run:
//   - a full load against reading every file as plainly as can be (open,
//     read, close, the paths known beforehand) and against a naive loader
//     (QDirIterator + QFile::readAll), the sides taking turns round by round;
//   - saving everything (suspending and resuming write-through, which saves
//     all) against writing the same bytes to as many files with QFile, and
//     against replacing each file by writing beside it and renaming, the
//     least that replacing files whole costs;
//   - committing one person and one letter, averaged over many commits,
//     against writing, syncing and renaming that object's files by hand with
//     as many syncs as the commit made;
//   - saving everything also against a plain write plus as many syncs of the
//     file system as the save made, and what one sync costs here;
//   - the process's peak memory while loading against the edition's bytes.
// After saving, and again after the commits, every file must hold exactly
// the bytes it held before: the edition is written in the store's own
// formats, so anything else means the generator and the store disagree.
//
// Usage: bench_dirstore [--objects N] [--letters N] [DIRECTORY]
// Without DIRECTORY a generated edition in a temporary directory is used.
// An empty or missing DIRECTORY gets a generated edition; one that holds
// files already is used as it is (and is rewritten by the save).
#include "benchreport.h"
#include "benchstore.h"

#include "base32.h"
#include "dirfrontend_v1_0.h"
#include "editiongenerator.h"
#include "filesync.h"
#include "keyeditor.h"
#include "keys_v1_0.h"
#include "spec_v1_0.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

using spec::v1_0::DirFrontend;

const int rounds = 3;
const int loadRounds = 5;

// Reads every file of `paths` into memory as plainly as reading can be.
// Returns the bytes read.
quintptr rawRead(const std::vector<QByteArray> &paths)
{
    quintptr total = 0;
    std::vector<char> chunk(1 << 16);
    for (const QByteArray &path : paths) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        QByteArray bytes;
        ssize_t n;
        while ((n = ::read(fd, chunk.data(), chunk.size())) > 0)
            bytes.append(chunk.data(), int(n));
        ::close(fd);
        total += quintptr(bytes.size());
    }
    return total;
}

struct EditionFile
{
    QString path; // relative to the data directory
    QByteArray bytes;
};
using Edition = std::vector<EditionFile>;

// Reads every file below `root`, hidden ones too when `hidden`, and hands
// each one's path (relative to `root`) and bytes to `visit`.
template <typename Visit>
void forEachFile(const QString &root, bool hidden, Visit &&visit)
{
    const QDir base(root);
    QDir::Filters filters = QDir::Files;
    if (hidden)
        filters |= QDir::Hidden;
    QDirIterator it(root, filters, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            visit(base.relativeFilePath(file.fileName()), file.readAll());
    }
}

Edition readEdition(const QString &root, bool hidden = false)
{
    Edition files;
    forEachFile(root, hidden, [&](const QString &path, const QByteArray &bytes) { files.push_back({path, bytes}); });
    return files;
}

// Writes `files` below `root` with QFile, as plainly as writing can be.
void writeFiles(const QString &root, const std::vector<const EditionFile *> &files)
{
    for (const EditionFile *f : files) {
        QFile file(root + QLatin1Char('/') + f->path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(f->bytes);
    }
}

// Replaces each of `files` below `root` the way a file is replaced whole:
// written beside it under another name, then renamed over it.
void replaceFiles(const QString &root, const std::vector<const EditionFile *> &files)
{
    for (const EditionFile *f : files) {
        const QString target = root + QLatin1Char('/') + f->path;
        const QString staged = target.left(target.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral(".staged");
        QFile file(staged);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(f->bytes);
            file.close();
            std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData());
        }
    }
}

// Syncs the directory at `path` `count` times.
void syncDirectory(const QString &path, int count)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < count; ++i)
        ::fsync(fd);
    ::close(fd);
}

// Replaces `files` (all in one directory) by hand the way a durable save
// must: each written beside its target and synced, renamed over it, then the
// directory synced; `syncs` in all, the rest as further directory syncs.
void replaceFilesSynced(const QString &root, const std::vector<const EditionFile *> &files, int syncs)
{
    QString dir;
    for (const EditionFile *f : files) {
        const QString target = root + QLatin1Char('/') + f->path;
        dir = target.left(target.lastIndexOf(QLatin1Char('/')));
        const QString staged = dir + QStringLiteral("/.staged");
        QFile file(staged);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(f->bytes);
            file.flush();
            ::fsync(file.handle());
            file.close();
            std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData());
        }
    }
    syncDirectory(dir, std::max(1, syncs - int(files.size())));
}

// Syncs the file system holding `root` `count` times.
void syncFileSystem(const QString &root, int count)
{
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < count; ++i)
        ::syncfs(fd);
    ::close(fd);
}

std::vector<const EditionFile *> allOf(const Edition &files)
{
    std::vector<const EditionFile *> all;
    for (const EditionFile &f : files)
        all.push_back(&f);
    return all;
}

// Creates the directories of `files` below `root`.
bool makeDirectories(const QString &root, const Edition &files)
{
    QSet<QString> made;
    const QDir base(root);
    for (const EditionFile &f : files) {
        const int slash = f.path.lastIndexOf(QLatin1Char('/'));
        const QString dir = slash < 0 ? QString() : f.path.left(slash);
        if (!dir.isEmpty() && !made.contains(dir)) {
            if (!base.mkpath(dir))
                return false;
            made.insert(dir);
        }
    }
    return true;
}

// Compares the files now below `root` with `before`; returns true iff they
// are the same files with the same bytes, printing the first differences.
bool reportRoundTrip(const char *after, const QString &root, const Edition &before)
{
    std::map<QString, const QByteArray *> old;
    for (const EditionFile &f : before)
        old.emplace(f.path, &f.bytes);
    int identical = 0, differing = 0, extra = 0;
    const Edition now = readEdition(root, true);
    for (const EditionFile &f : now) {
        const auto found = old.find(f.path);
        if (found == old.end()) {
            if (++extra <= 3)
                std::printf("    new file: %s\n", qPrintable(f.path));
            continue;
        }
        const QByteArray &was = *found->second;
        old.erase(found);
        if (f.bytes == was) {
            ++identical;
            continue;
        }
        if (++differing > 3)
            continue;
        const QList<QByteArray> a = was.split('\n'), b = f.bytes.split('\n');
        int line = 0;
        while (line < a.size() && line < b.size() && a[line] == b[line])
            ++line;
        std::printf("    differs: %s, line %d: '%s' became '%s'\n", qPrintable(f.path), line + 1,
                    line < a.size() ? a[line].constData() : "(end)", line < b.size() ? b[line].constData() : "(end)");
    }
    int shown = 0;
    for (auto it = old.begin(); it != old.end() && shown < 3; ++it, ++shown)
        std::printf("    missing: %s\n", qPrintable(it->first));
    const bool same = differing == 0 && extra == 0 && old.empty();
    std::printf("  round trip after %s: %d files identical, %d differ, %zu missing, %d new: %s\n", after,
                identical, differing, old.size(), extra, same ? "byte-identical" : "NOT IDENTICAL");
    return same;
}

double mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// The wall-clock and the CPU time (user and system) of a piece of work, in
// nanoseconds. The disk makes wall-clock times of writes vary from run to
// run; the CPU time shows the work done apart from waiting for it.
struct Cost
{
    double wall = 1e300;
    double cpu = 1e300;
};

Cost operator/(Cost cost, double n)
{
    return {cost.wall / n, cost.cpu / n};
}

double cpuNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

template <typename Work>
Cost measure(Work &&work)
{
    const double cpuStart = cpuNanoseconds();
    const double wall = bench::nanoseconds(work);
    return {wall, cpuNanoseconds() - cpuStart};
}

void keepBest(Cost &best, const Cost &round)
{
    best.wall = std::min(best.wall, round.wall);
    best.cpu = std::min(best.cpu, round.cpu);
}

// The best of the rounds of `work`, which writes files. Each round starts
// once the data written before has reached the disk, so that no round pays
// for the write-back of another.
template <typename Work>
Cost bestWriteOf(Work &&work)
{
    Cost best;
    for (int round = 0; round < rounds; ++round) {
        ::sync();
        keepBest(best, measure(work));
    }
    return best;
}

// One table row: an operation and its baseline, each as wall-clock and CPU
// time in `unit` (`scale` nanoseconds), and the ratios of both.
void printRow(const char *what, const Cost &cost, const char *baseline, const Cost &base, const char *unit,
              double scale)
{
    std::printf("  %-22s %9.1f %9.1f %-3s | %-28s %9.1f %9.1f %-3s | %6.2f %6.2f\n", what, cost.wall / scale,
                cost.cpu / scale, unit, baseline, base.wall / scale, base.cpu / scale, unit, cost.wall / base.wall,
                cost.cpu / base.cpu);
}

void printHeading(const char *title)
{
    std::printf("%s\n  %-22s %9s %9s %-3s | %-28s %9s %9s %-3s | %6s %6s\n", title, "operation", "wall", "cpu", "",
                "baseline", "wall", "cpu", "", "wall", "cpu");
}

// Up to `max` keys of the store starting with `prefix`, in key order.
std::vector<QByteArray> keysWithPrefix(const DirFrontend &store, const QByteArray &prefix, int max)
{
    std::vector<QByteArray> keys;
    const int end = store.prefixEnd(prefix);
    for (int rank = store.lowerBound(prefix); rank < end && int(keys.size()) < max; ++rank)
        keys.push_back(store.keyAt(rank));
    return keys;
}

// The edition files that the object or letter of `key` is written to.
std::vector<const EditionFile *> filesOf(const DirFrontend &store, const QByteArray &key,
                                         const std::map<QString, const EditionFile *> &byPath)
{
    const KeyEditor editor(store.metaSpec, key);
    QStringList paths;
    if (editor.decl() == &spec::v1_0::keyDecl_PersonClass) {
        paths << QStringLiteral("person/") + toBase32(editor.typedGetString(&spec::v1_0::keyDecl_PersonClass));
    } else {
        const QString dir = QStringLiteral("letter/%1/%2/")
                                .arg(store.dirNumbers.value(editor.getUInt(spec::v1_0::letterBookIdField)))
                                .arg(editor.getUInt(spec::v1_0::letterNumberField));
        for (const char *name : {"content", "metadata", "translation", "hist-comment", "phil-comment",
                                 "person-ref", "location-ref", "paragraph-ref"})
            paths << dir + QLatin1String(name);
    }
    std::vector<const EditionFile *> files;
    for (const QString &path : paths) {
        const auto found = byPath.find(path);
        if (found != byPath.end())
            files.push_back(found->second);
    }
    return files;
}

// Commits each of `keys` in turn, `repetitions` times in all, and writes
// the same objects' files plainly as often; prints the cost of one of each.
void reportCommits(const char *what, DirFrontend &store, const std::vector<QByteArray> &keys, int repetitions,
                   const std::map<QString, const EditionFile *> &byPath, const QString &copyRoot)
{
    std::vector<std::vector<const EditionFile *>> files;
    for (const QByteArray &key : keys)
        files.push_back(filesOf(store, key, byPath));
    const quint64 syncsBefore = FileSync::syncCount();
    store.commit(keys.front());
    const int syncs = int(FileSync::syncCount() - syncsBefore);
    const Cost commit = bestWriteOf([&] {
        for (int i = 0; i < repetitions; ++i)
            store.commit(keys[size_t(i) % keys.size()]);
    });
    const Cost byHand = bestWriteOf([&] {
        for (int i = 0; i < repetitions; ++i)
            replaceFilesSynced(copyRoot, files[size_t(i) % files.size()], syncs);
    });
    const QByteArray baseline = QByteArray::number(int(files.front().size())) + " files by hand, "
                                + QByteArray::number(syncs) + " syncs";
    printRow(what, commit / repetitions, baseline.constData(), byHand / repetitions, "us", 1e3);
    bench::printGoal(what, commit.wall / byHand.wall, 1.5);
}

// Prints what one sync of a small file, of a directory and of the whole file
// system costs on this machine.
void reportSyncCosts(const QString &root)
{
    const int repetitions = 200;
    const QString path = root + QStringLiteral("/.sync-probe");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    const double fileSync = bench::nanoseconds([&] {
        for (int i = 0; i < repetitions; ++i) {
            file.write("a line of text\n");
            file.flush();
            ::fsync(file.handle());
        }
    });
    file.close();
    QFile::remove(path);
    const double dirSync = bench::nanoseconds([&] { syncDirectory(root, repetitions); });
    const double fsSync = bench::nanoseconds([&] { syncFileSystem(root, 20); });
    std::printf("one sync on this machine: small file %.1f us, directory %.1f us, file system %.1f us\n\n",
                fileSync / repetitions / 1e3, dirSync / repetitions / 1e3, fsSync / 20 / 1e3);
}

struct Options
{
    EditionGenerator::Shape shape;
    QString directory;
};

bool parseOptions(int argc, char **argv, Options *options)
{
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--objects") == 0 && hasValue)
            options->shape.objects = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--letters") == 0 && hasValue)
            options->shape.letters = std::atoi(argv[++i]);
        else if (argv[i][0] != '-' && options->directory.isEmpty())
            options->directory = QString::fromLocal8Bit(argv[i]);
        else
            return false;
    }
    return options->shape.objects >= 0 && options->shape.letters >= 0;
}

// Generates an edition into `root` unless it holds files already.
bool prepareEdition(const Options &options, const QString &root)
{
    QDir().mkpath(root);
    if (!QDir(root).isEmpty()) {
        std::printf("edition in %s used as it is\n", qPrintable(root));
        return true;
    }
    EditionGenerator generator(options.shape);
    QString error;
    bool written = false;
    const double ns = bench::nanoseconds([&] { written = generator.write(QDir(root), &error); });
    if (!written) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    std::printf("edition generated in %s: %d objects, %d letters (%d files, %.1f MB) in %.0f ms\n",
                qPrintable(root), options.shape.objects, options.shape.letters, generator.fileCount(),
                mb(generator.byteCount()), ns / 1e6);
    return true;
}

// The resident and peak resident size around the first load, in kB.
struct MemoryFigures
{
    bool peakReset;
    qint64 rssBefore, peakBefore, rssAfter, peakAfter;
};

int run(const Options &options)
{
    QTemporaryDir temporary;
    if (!temporary.isValid()) {
        std::fprintf(stderr, "cannot create a temporary directory\n");
        return 1;
    }
    const QString root = options.directory.isEmpty() ? temporary.filePath(QStringLiteral("edition"))
                                                     : QDir(options.directory).absolutePath();
    const QString copyRoot = temporary.filePath(QStringLiteral("plain-copy"));
    if (!prepareEdition(options, root))
        return 1;

    // Warm the page cache so that every timing below reads from memory,
    // holding no file so that the load's memory is measured alone.
    int fileCount = 0;
    qint64 editionBytes = 0;
    forEachFile(root, false, [&](const QString &, const QByteArray &bytes) {
        ++fileCount;
        editionBytes += bytes.size();
    });
    std::printf("  %d files, %.1f MB\n\n", fileCount, mb(editionBytes));

    // The first load runs before anything else is held, for the peak memory.
    MemoryFigures memory;
    memory.peakReset = bench::resetPeakMemory();
    memory.rssBefore = bench::statusKb("VmRSS");
    memory.peakBefore = bench::statusKb("VmHWM");
    std::unique_ptr<DirFrontend> store;
    store = bench::loadedStore(root);
    memory.peakAfter = bench::statusKb("VmHWM");
    memory.rssAfter = bench::statusKb("VmRSS");

    // The load against the least that reading the same files costs: open,
    // read and close each, its path known beforehand; and against a naive
    // loader that lists with QDirIterator and reads with QFile. The sides
    // take turns, round by round.
    Edition edition = readEdition(root);
    std::vector<QByteArray> paths;
    for (const EditionFile &f : edition)
        paths.push_back(QFile::encodeName(root + QLatin1Char('/') + f.path));
    bench::Samples loads, rawReads, naiveReads;
    for (int round = 0; round < loadRounds; ++round) {
        rawReads.add(bench::nanoseconds([&] { bench::sink = rawRead(paths); }));
        naiveReads.add(bench::nanoseconds([&] { bench::sink = quintptr(readEdition(root).size()); }));
        store.reset();
        loads.add(bench::nanoseconds([&] { store = bench::loadedStore(root); }));
    }

    // The plain copy is written once before timing, so that both sides
    // replace files that exist, as a save of a loaded edition does.
    if (!makeDirectories(copyRoot, edition)) {
        std::fprintf(stderr, "cannot create the directories of %s\n", qPrintable(copyRoot));
        return 1;
    }
    const std::vector<const EditionFile *> everyFile = allOf(edition);
    writeFiles(copyRoot, everyFile);
    const quint64 syncsBefore = FileSync::syncCount();
    const Cost save = bestWriteOf([&] {
        store->suspendSync();
        store->resumeSync();
    });
    const int saveSyncs = int(FileSync::syncCount() - syncsBefore) / rounds;
    const Cost write = bestWriteOf([&] { writeFiles(copyRoot, everyFile); });
    const Cost writeAndSync = bestWriteOf([&] {
        writeFiles(copyRoot, everyFile);
        syncFileSystem(copyRoot, saveSyncs);
    });
    const Cost replace = bestWriteOf([&] { replaceFiles(copyRoot, everyFile); });

    char title[160];
    std::snprintf(title, sizeof title, "whole edition (%d store entries), best of %d rounds, times in ms",
                  store->count(), rounds);
    std::printf("load, %d rounds taking turns, medians in ms\n", loadRounds);
    const double loadRatio =
        bench::printInterleaved("load", loads, "raw read (open, read, close)", rawReads, "ms", 1e6);
    bench::printInterleaved("load", loads, "naive (QDirIterator, readAll)", naiveReads, "ms", 1e6);
    std::printf("\n");
    printHeading(title);
    printRow("save all (resumeSync)", save, "plain write (QFile::write)", write, "ms", 1e6);
    const QByteArray synced = "plain write + " + QByteArray::number(saveSyncs) + " fs syncs";
    printRow("save all (resumeSync)", save, synced.constData(), writeAndSync, "ms", 1e6);
    printRow("save all (resumeSync)", save, "write beside, rename over", replace, "ms", 1e6);
    const bool savedIdentically = reportRoundTrip("save all", root, edition);
    std::printf("\n");

    std::map<QString, const EditionFile *> byPath;
    for (const EditionFile &f : edition)
        byPath.emplace(f.path, &f);
    const std::vector<QByteArray> persons =
        keysWithPrefix(*store, KeyEditor(&spec::v1_0::keyDecl_PersonClass).bytes(), 200);
    const std::vector<QByteArray> letters =
        keysWithPrefix(*store, KeyEditor(&spec::v1_0::keyDecl_TextLetter).bytes(), 100);
    bool committedIdentically = true;
    if (!persons.empty() && !letters.empty()) {
        std::snprintf(title, sizeof title, "commits (%zu persons, %zu letters in turn), best of %d rounds, times in us",
                      persons.size(), letters.size(), rounds);
        reportSyncCosts(root);
        printHeading(title);
        reportCommits("person commit", *store, persons, 2000, byPath, copyRoot);
        reportCommits("letter commit", *store, letters, 500, byPath, copyRoot);
        committedIdentically = reportRoundTrip("commits", root, edition);
        std::printf("\n");
    }

    std::printf("memory (kB from /proc/self/status%s)\n", memory.peakReset ? ", peak reset before the load" : "");
    std::printf("  VmRSS before load %8lld kB   VmHWM before load %8lld kB\n",
                static_cast<long long>(memory.rssBefore), static_cast<long long>(memory.peakBefore));
    std::printf("  VmRSS after load  %8lld kB   VmHWM after load  %8lld kB\n",
                static_cast<long long>(memory.rssAfter), static_cast<long long>(memory.peakAfter));
    const double peakRatio = double(memory.peakAfter) * 1024.0 / double(editionBytes);
    const double growthRatio = double(memory.peakAfter - memory.rssBefore) * 1024.0 / double(editionBytes);
    std::printf("  edition bytes %.1f MB; peak / edition %.2fx; (peak - RSS before load) / edition %.2fx\n\n",
                mb(editionBytes), peakRatio, growthRatio);

    std::printf("goals (wall-clock times)\n");
    bench::printGoal("load against raw read", loadRatio, 1.5);
    bench::printGoal("save all against plain write and as many syncs", save.wall / writeAndSync.wall, 2.0);
    bench::printGoal("peak memory (VmHWM) against edition bytes", peakRatio, 4.0);
    std::printf("  save all rewrites every file byte for byte: %s\n", savedIdentically ? "yes" : "NO");
    return savedIdentically && committedIdentically ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: %s [--objects N] [--letters N] [DIRECTORY]\n", argv[0]);
        return 2;
    }
    try {
        return run(options);
    } catch (const Exception &e) {
        std::fprintf(stderr, "store failure: %s\n", qPrintable(e.message));
        return 1;
    }
}
