// Times opening a large edition against reading its files, all in the same
// run, the sides taking turns round by round:
//   - the load on the loading thread alone (no workers) and with its default
//     workers, against a single-threaded raw read that walks the same
//     directories (opendir and readdir of each, then open, fstat, read and
//     close of every file);
//   - the same with the machine's other cores busy: spinning threads on every
//     core the load does not use, where the default load must not fall
//     behind the one on the loading thread alone;
//   - the program's start until its main window is drawn (bench_startup, a
//     process of its own) against a process that only loads and one that
//     only reads raw, each timed from fork to exit;
//   - the peak memory of a load, each in a fresh process, against the
//     edition's bytes, at several sizes.
//
// Usage: bench_load [--scale F] [--rounds N] [--memory-scales F,F,...] DIRECTORY
// DIRECTORY keeps one generated edition per scale (edition-<scale>), made at
// the first run and reused after; 1x is 20,000 objects and 5,000 letters.
#include "benchedition.h"
#include "benchreport.h"
#include "benchstore.h"

#include "inorderpipeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct RawReadTotals
{
    qint64 files = 0;
    qint64 bytes = 0;
};

// Reads every regular file under `directory` as plainly as reading can be:
// each directory listed once, each file opened, sized, read whole, closed.
void rawWalk(const QByteArray &directory, std::vector<char> &buffer, RawReadTotals &totals)
{
    DIR *dir = ::opendir(directory.constData());
    if (!dir)
        return;
    std::vector<QByteArray> subdirectories;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const QByteArray path = directory + '/' + name;
        if (entry->d_type == DT_DIR) {
            subdirectories.push_back(path);
            continue;
        }
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        if (::fstat(fd, &info) == 0) {
            if (buffer.size() < size_t(info.st_size) + 1)
                buffer.resize(size_t(info.st_size) + 1);
            ssize_t n;
            while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
                totals.bytes += n;
            ++totals.files;
        }
        ::close(fd);
    }
    ::closedir(dir);
    for (const QByteArray &subdirectory : subdirectories)
        rawWalk(subdirectory, buffer, totals);
}

RawReadTotals rawRead(const QString &root)
{
    RawReadTotals totals;
    std::vector<char> buffer(1 << 16);
    rawWalk(QFile::encodeName(root), buffer, totals);
    return totals;
}

// Threads that keep `count` cores busy for as long as they live.
class Spinners
{
public:
    explicit Spinners(int count)
    {
        for (int i = 0; i < count; ++i)
            _threads.emplace_back([this] {
                volatile quint64 n = 0;
                while (!_stop.load(std::memory_order_relaxed))
                    n = n + 1;
            });
    }
    ~Spinners()
    {
        _stop = true;
        for (std::thread &thread : _threads)
            thread.join();
    }

private:
    std::atomic<bool> _stop{false};
    std::vector<std::thread> _threads;
};

// Times fork to exit of `arguments` (the first a path), their output
// discarded; returns -1 when it did not exit with status 0.
double processNanoseconds(const std::vector<QByteArray> &arguments)
{
    std::vector<char *> argv;
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    int status = -1;
    const double ns = bench::nanoseconds([&] {
        const pid_t child = ::fork();
        if (child == 0) {
            // Only the time counts: what the child prints would mix into the report.
            const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (child > 0)
            ::waitpid(child, &status, 0);
    });
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ns : -1;
}

// The edition of `scale` under `cache`, generated there at its first use,
// with the marker file that lets the program open it.
QString preparedEdition(const QString &cache, double scale)
{
    const QString root = QDir(cache).filePath(QStringLiteral("edition-%1").arg(scale));
    if (QFile::exists(root + QStringLiteral("/quodex.ini")))
        return root;
    EditionGenerator::Shape shape;
    shape.objects = int(shape.objects * scale);
    shape.letters = int(shape.letters * scale);
    QDir().mkpath(root);
    // The marker is written by hand: the application's library would load
    // the GUI into the loading processes, whose memory this measures.
    QFile marker(root + QStringLiteral("/quodex.ini"));
    if (!bench::writeEdition(shape, root) || !marker.open(QIODevice::WriteOnly)
        || marker.write("[general]\nversion = 1\nproject = varimund\n") < 0) {
        std::fprintf(stderr, "cannot prepare the edition in %s\n", qPrintable(root));
        return QString();
    }
    return root;
}

// Run as a child: "--child load WORKERS ROOT" prints the peak memory of one
// load in kB; "--child raw ROOT" reads raw. Returns the exit status.
int runChild(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[2], "load") == 0) {
        bench::resetPeakMemory();
        const auto store = bench::loadedStore(QString::fromLocal8Bit(argv[4]), std::atoi(argv[3]));
        std::printf("%lld\n", bench::statusKb("VmHWM"));
        // Ends like bench_startup does, without tearing the store down.
        std::fflush(stdout);
        ::_exit(0);
    }
    if (argc == 4 && std::strcmp(argv[2], "raw") == 0)
        return rawRead(QString::fromLocal8Bit(argv[3])).files > 0 ? 0 : 1;
    return 2;
}

struct Options
{
    double scale = 1;
    int rounds = 5;
    std::vector<double> memoryScales{0.25, 0.5, 1, 2, 4};
    QString cache;
};

bool parseOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--scale") == 0 && hasValue) {
            options.scale = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--rounds") == 0 && hasValue) {
            options.rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--memory-scales") == 0 && hasValue) {
            options.memoryScales.clear();
            for (const QByteArray &scale : QByteArray(argv[++i]).split(','))
                options.memoryScales.push_back(scale.toDouble());
        } else if (argv[i][0] != '-' && options.cache.isEmpty()) {
            options.cache = QString::fromLocal8Bit(argv[i]);
        } else {
            return false;
        }
    }
    return options.scale > 0 && options.rounds > 0 && !options.cache.isEmpty();
}

// The in-process loads against the raw read, `spinning` other cores busy.
void compareLoads(const QString &root, int rounds, int spinning)
{
    bench::Samples raw, alone, workers;
    {
        const Spinners spinners(spinning);
        // Only the load is timed: the store is freed after the clock stops,
        // as a user waits for an edition to open, not for the last one to go
        // (File > Close, timed by bench_tree).
        std::unique_ptr<spec::v1_0::DirFrontend> loaded;
        for (int round = 0; round < rounds; ++round) {
            raw.add(bench::nanoseconds([&] { bench::sink = quintptr(rawRead(root).bytes); }));
            alone.add(bench::nanoseconds([&] { loaded = bench::loadedStore(root, 0); }));
            loaded.reset();
            workers.add(bench::nanoseconds([&] { loaded = bench::loadedStore(root, -1); }));
            loaded.reset();
        }
    }
    std::printf("loads, %d rounds taking turns, %d other cores spinning, medians in ms\n", rounds, spinning);
    const double aloneRatio = bench::printInterleaved("load, no workers", alone, "raw read, one thread", raw, "ms", 1e6);
    const double workersRatio =
        bench::printInterleaved("load, default workers", workers, "raw read, one thread", raw, "ms", 1e6);
    const double againstAlone =
        bench::printInterleaved("load, default workers", workers, "load, no workers", alone, "ms", 1e6);
    bench::printGoal("load without workers against raw read", aloneRatio, 1.5);
    bench::printGoal("load with workers against raw read", workersRatio, 1.0);
    bench::printGoal("load with workers against without", againstAlone, 1.0);
    std::printf("\n");
}

// The program's start to its first drawn window against a process that only
// loads and one that only reads raw.
void compareStartup(const QByteArray &self, const QString &root, int rounds)
{
    const QByteArray startup = QFile::encodeName(QCoreApplication::applicationDirPath()) + "/bench_startup";
    const QByteArray edition = QFile::encodeName(root);
    bench::Samples window, load, raw;
    for (int round = 0; round < rounds; ++round) {
        raw.add(processNanoseconds({self, "--child", "raw", edition}));
        load.add(processNanoseconds({self, "--child", "load", "-1", edition}));
        window.add(processNanoseconds({startup, edition}));
    }
    std::printf("start to window drawn, %d rounds of processes taking turns, medians in ms\n", rounds);
    if (window.min() < 0 || load.min() < 0 || raw.min() < 0) {
        std::printf("  FAILED: a process did not exit cleanly\n\n");
        return;
    }
    const double againstLoad = bench::printInterleaved("start to window", window, "load process", load, "ms", 1e6);
    const double againstRaw = bench::printInterleaved("start to window", window, "raw-read process", raw, "ms", 1e6);
    bench::printGoal("start to window against the load alone", againstLoad, 1.25);
    bench::printGoal("start to window against a raw-read process", againstRaw, 1.5);
    std::printf("\n");
}

void comparePeakMemory(const QByteArray &self, const Options &options)
{
    std::printf("peak memory of a load in a fresh process, default workers\n");
    for (double scale : options.memoryScales) {
        const QString root = preparedEdition(options.cache, scale);
        if (root.isEmpty())
            return;
        const QByteArray command = self + " --child load -1 '" + QFile::encodeName(root) + "'";
        FILE *child = ::popen(command.constData(), "r");
        long long peakKb = -1;
        if (!child || std::fscanf(child, "%lld", &peakKb) != 1)
            peakKb = -1;
        if (child)
            ::pclose(child);
        if (peakKb < 0) {
            std::printf("  %5.2fx: FAILED: the loading process gave no peak\n", scale);
            continue;
        }
        const RawReadTotals totals = rawRead(root);
        const double ratio = peakKb * 1024.0 / double(totals.bytes);
        std::printf("  %5.2fx: %7lld files, %7.1f MB, peak %8lld kB, %5.2fx the bytes\n", scale, totals.files,
                    totals.bytes / 1e6, peakKb, ratio);
        if (scale == 1)
            bench::printGoal("peak memory at 1x against the bytes", ratio, 3.5);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--scale F] [--rounds N] [--memory-scales F,F,...] DIRECTORY\n", argv[0]);
        return 2;
    }
    const QString root = preparedEdition(options.cache, options.scale);
    if (root.isEmpty())
        return 1;
    const RawReadTotals totals = rawRead(root); // also warms the page cache
    std::printf("edition %gx in %s: %lld files, %.1f MB\n\n", options.scale, qPrintable(root), totals.files,
                totals.bytes / 1e6);

    const int cores = int(std::thread::hardware_concurrency());
    const int loadThreads = 1 + InOrderPipeline::defaultWorkers();
    compareLoads(root, options.rounds, 0);
    if (cores > loadThreads)
        compareLoads(root, options.rounds, cores - loadThreads);
    else
        std::printf("no core is left beside the load's %d threads: the busy comparison is skipped\n\n", loadThreads);

    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    compareStartup(self, root, options.rounds);
    comparePeakMemory(self, options);
    return 0;
}
