#include "edition/heapwarmup.h"

#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr std::size_t megabyte = 1024 * 1024;

// Waits `calls` times at most, noting the pauses it was asked for.
struct CountedWait
{
    int calls = 0;
    int left;
    std::vector<std::chrono::milliseconds> pauses;

    explicit CountedWait(int calls)
        : left(calls)
    {
    }
    bool operator()(std::chrono::milliseconds pause)
    {
        ++calls;
        pauses.push_back(pause);
        return left-- > 0;
    }
};

#ifdef __GLIBC__
// Free bytes the heaps hold, neither in use nor given back to the system.
std::size_t freeInHeaps()
{
    return mallinfo2().fordblks;
}
// Bytes of the heaps the system gave, in use or free.
std::size_t heapsSize()
{
    return mallinfo2().arena;
}
#endif

} // namespace

class tst_HeapWarmup : public QObject
{
    Q_OBJECT

private slots:
    void warmsUpToWhatIsWanted_data();
    void warmsUpToWhatIsWanted();
    void keepsWarmedMemoryInTheHeapUntilItGoes();
    void eighthOfResidentCountsTouchedPagesOnly();
    void busyMachineHasNoCoreToSpare();
};

void tst_HeapWarmup::warmsUpToWhatIsWanted_data()
{
    QTest::addColumn<int>("waits");
    QTest::addColumn<int>("wantedMegabytes");
    QTest::addColumn<int>("leastMegabytes");
    QTest::addColumn<int>("mostMegabytes");

    // A step warms a megabyte, and the waiting is asked after each.
    QTest::newRow("over before it began") << 0 << 8 << 0 << 0;
    QTest::newRow("over after two steps") << 2 << 8 << 2 << 2;
    QTest::newRow("stops at what is wanted") << 40 << 3 << 3 << 3;
    QTest::newRow("nothing wanted") << 10 << 0 << 0 << 0;
}

void tst_HeapWarmup::warmsUpToWhatIsWanted()
{
    if (!HeapWarmup::isSupported())
        QSKIP("this build's allocator has no heap to warm");
    QFETCH(int, waits);
    QFETCH(int, wantedMegabytes);
    QFETCH(int, leastMegabytes);
    QFETCH(int, mostMegabytes);

    HeapWarmup warmup;
    CountedWait wait(waits);
    warmup.warmWhile(std::ref(wait), [&] { return std::size_t(wantedMegabytes) * megabyte; });

    const std::size_t warm = warmup.warmBytes();
    QVERIFY2(warm >= std::size_t(leastMegabytes) * megabyte && warm <= std::size_t(mostMegabytes) * megabyte,
             qPrintable(QStringLiteral("warmed %1 bytes").arg(warm)));
    QCOMPARE(wait.calls, waits + 1);
    // Only once warm enough does it let the waiting block.
    for (std::size_t i = 0; i < wait.pauses.size(); ++i) {
        const bool warmEnough = i >= std::size_t(wantedMegabytes);
        QVERIFY2((wait.pauses[i].count() > 0) == warmEnough,
                 qPrintable(QStringLiteral("wait %1 was asked a pause of %2 ms").arg(i).arg(wait.pauses[i].count())));
    }
}

void tst_HeapWarmup::keepsWarmedMemoryInTheHeapUntilItGoes()
{
#ifndef __GLIBC__
    QSKIP("needs the GNU C library's heap statistics");
#else
    if (!HeapWarmup::isSupported())
        QSKIP("this build's allocator has no heap to warm");
    // Taken first, so that growing it does not mix with the blocks below.
    std::vector<void *> built;
    built.reserve(100000);
    malloc_trim(0);
    const std::size_t freeBefore = freeInHeaps();
    auto warmup = std::make_unique<HeapWarmup>();
    CountedWait wait(16);
    warmup->warmWhile(std::ref(wait), [] { return 16 * megabyte; });
    QCOMPARE(warmup->warmBytes(), 16 * megabyte);
    QVERIFY2(freeInHeaps() >= freeBefore + 15 * megabyte,
             qPrintable(QStringLiteral("the heap holds only %1 more free bytes after the warm-up")
                            .arg(qint64(freeInHeaps()) - qint64(freeBefore))));

    // What is built next takes the warm memory and the heap does not grow.
    const std::size_t sizeBefore = heapsSize();
    for (int i = 0; i < 100000; ++i)
        built.push_back(std::malloc(100));
    QVERIFY2(heapsSize() <= sizeBefore, qPrintable(QStringLiteral("the heap grew by %1 bytes for 10 MB of small blocks")
                                                        .arg(heapsSize() - sizeBefore)));
    for (void *block : built)
        std::free(block);

    // Once the warm-up goes, what it held goes back to the system.
    warmup.reset();
    QVERIFY2(heapsSize() + 8 * megabyte <= sizeBefore,
             qPrintable(QStringLiteral("the heap still holds %1 bytes of its %2 after the warm-up went")
                            .arg(heapsSize())
                            .arg(sizeBefore)));
#endif
}

void tst_HeapWarmup::eighthOfResidentCountsTouchedPagesOnly()
{
    if (!HeapWarmup::isSupported())
        QSKIP("this build's allocator writes to what it hands out");
    // Large enough that the allocator maps it apart, untouched until written.
    const std::size_t bytes = 64 * megabyte;
    const std::size_t before = HeapWarmup::eighthOfResident();
    QVERIFY2(before > 0, "no resident memory was read");
    char *block = static_cast<char *>(std::malloc(bytes));
    QVERIFY(block);
    const std::size_t untouched = HeapWarmup::eighthOfResident();
    for (std::size_t offset = 0; offset < bytes; offset += 4096)
        static_cast<volatile char *>(block)[offset] = 1;
    const std::size_t touched = HeapWarmup::eighthOfResident();
    std::free(block);
    QVERIFY2(untouched < before + megabyte,
             qPrintable(QStringLiteral("an untouched block counted %1 bytes").arg(qint64(untouched - before))));
    QVERIFY2(touched >= untouched + 7 * megabyte && touched <= untouched + 9 * megabyte,
             qPrintable(QStringLiteral("64 MB touched counted %1 bytes, not an eighth")
                            .arg(qint64(touched) - qint64(untouched))));
}

// Only the busy side can be shown: tests running beside this one may keep
// every core busy at any time.
void tst_HeapWarmup::busyMachineHasNoCoreToSpare()
{
    const int cores = int(std::thread::hardware_concurrency());
    QVERIFY(cores > 0);
    std::atomic<bool> stop{false};
    std::atomic<int> spinning{0};
    std::vector<std::thread> spinners;
    for (int i = 0; i < 2 * cores + 2; ++i)
        spinners.emplace_back([&] {
            ++spinning;
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    const auto stopSpinning = qScopeGuard([&] {
        stop = true;
        for (std::thread &spinner : spinners)
            spinner.join();
    });
    QTRY_COMPARE(spinning.load(), int(spinners.size()));
    // The count of ready threads is taken at the moment asked; asked a few
    // times, one answer while they all spin is enough to be sure.
    bool toldBusy = false;
    for (int i = 0; i < 20 && !toldBusy; ++i) {
        toldBusy = !HeapWarmup::machineHasCoreToSpare();
        QTest::qWait(5);
    }
    QVERIFY2(toldBusy, qPrintable(QStringLiteral("%1 spinning threads on %2 cores left a core to spare")
                                        .arg(spinners.size())
                                        .arg(cores)));
}

QTEST_GUILESS_MAIN(tst_HeapWarmup)
#include "tst_heapwarmup.moc"
