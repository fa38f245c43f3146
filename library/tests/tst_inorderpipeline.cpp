// The in-order pipeline hands results to its consumer strictly in item
// order whatever the workers' pace, meets a failure of either side in that
// order too, and always returns: a consumer that gives up midway must not
// leave a worker waiting for room that never comes.
#include "inorderpipeline.h"
#include "testsupport.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <new>
#include <stdexcept>
#include <vector>

using namespace testsupport;

namespace {

// What a side throws at its chosen item: nothing, a std::bad_alloc, another
// std::exception, or something that is no exception class at all.
enum class Throw { Nothing, BadAlloc, Runtime, Unknown };

void throwAs(Throw kind)
{
    switch (kind) {
    case Throw::Nothing:
        return;
    case Throw::BadAlloc:
        throw std::bad_alloc();
    case Throw::Runtime:
        throw std::runtime_error("broken");
    case Throw::Unknown:
        throw 42;
    }
}

} // namespace

Q_DECLARE_METATYPE(Throw)

class tst_InOrderPipeline : public QObject
{
    Q_OBJECT

private slots:
    void run_data();
    void run();
    void callingThreadWorksWhileItWaits();
};

void tst_InOrderPipeline::run_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("failingItem");   // -1: none fails
    QTest::addColumn<bool>("inWork");       // the work fails there, else the consumer
    QTest::addColumn<Throw>("thrown");
    QTest::addColumn<QString>("outcome");   // what run passes on

    const QString ok = QStringLiteral("ok");
    QTest::newRow("nothing to do") << 0 << 3 << 8 << -1 << false << Throw::Nothing << ok;
    QTest::newRow("nothing to do, one by one") << 0 << 0 << 8 << -1 << false << Throw::Nothing << ok;
    QTest::newRow("one item") << 1 << 3 << 8 << -1 << false << Throw::Nothing << ok;
    QTest::newRow("many items, small window") << 2000 << 3 << 4 << -1 << false << Throw::Nothing << ok;
    QTest::newRow("many items, one by one") << 300 << 0 << 4 << -1 << false << Throw::Nothing << ok;
    // Workers a whole window ahead wait for room: a consumer that gives up
    // must set them free.
    QTest::newRow("consumer throws midway") << 2000 << 3 << 16 << 5 << false << Throw::Runtime << "broken";
    QTest::newRow("consumer throws at the last") << 50 << 3 << 16 << 49 << false << Throw::Runtime << "broken";
    QTest::newRow("consumer throws, one by one") << 50 << 0 << 16 << 5 << false << Throw::Runtime << "broken";
    QTest::newRow("work out of memory") << 2000 << 3 << 16 << 700 << true << Throw::BadAlloc << "std::bad_alloc";
    QTest::newRow("work throws an exception") << 400 << 3 << 16 << 0 << true << Throw::Runtime << "broken";
    QTest::newRow("work throws no exception class") << 400 << 7 << 256 << 399 << true << Throw::Unknown << "unknown";
    QTest::newRow("work fails, one by one") << 40 << 0 << 16 << 20 << true << Throw::BadAlloc << "std::bad_alloc";
}

void tst_InOrderPipeline::run()
{
    QFETCH(int, count);
    QFETCH(int, workers);
    QFETCH(int, window);
    QFETCH(int, failingItem);
    QFETCH(bool, inWork);
    QFETCH(Throw, thrown);
    QFETCH(QString, outcome);

    std::vector<std::atomic<bool>> worked(size_t(count) + 1);
    std::vector<int> consumed;
    bool consumedUnworked = false;
    QString result = QStringLiteral("ok");
    finishesOrFails(120, "the pipeline", [&] {
        try {
            InOrderPipeline::run(
                size_t(count), workers, size_t(window),
                [&](size_t item) {
                    if (inWork && int(item) == failingItem)
                        throwAs(thrown);
                    worked[item].store(true);
                },
                [&](size_t item) {
                    consumedUnworked = consumedUnworked || !worked[item].load();
                    if (!inWork && int(item) == failingItem)
                        throwAs(thrown);
                    consumed.push_back(int(item));
                });
        } catch (const std::exception &e) {
            result = QString::fromLatin1(e.what());
        } catch (...) {
            result = QStringLiteral("unknown");
        }
    });
    QCOMPARE(result, outcome);
    QVERIFY2(!consumedUnworked, "an item was consumed before its work was done");
    // Every item before the failing one, each once, in order; none after it.
    const int expected = failingItem >= 0 ? failingItem : count;
    std::vector<int> inOrder(static_cast<size_t>(expected));
    for (int i = 0; i < expected; ++i)
        inOrder[size_t(i)] = i;
    QVERIFY2(consumed == inOrder,
             qPrintable(QStringLiteral("consumed %1 items, expected %2 in item order").arg(consumed.size()).arg(expected)));
}

// One worker, and item 0 cannot finish before item 1 is done: whichever
// thread takes item 0, only a calling thread that works while it waits
// lets it finish in time.
void tst_InOrderPipeline::callingThreadWorksWhileItWaits()
{
    std::mutex mutex;
    std::condition_variable secondDone;
    bool secondIsDone = false;
    bool gaveUp = false;
    std::thread::id workedOn[2];
    std::thread::id caller;
    finishesOrFails(60, "the pipeline", [&] {
        caller = std::this_thread::get_id();
        InOrderPipeline::run(
            2, 1, 8,
            [&](size_t item) {
                std::unique_lock<std::mutex> lock(mutex);
                workedOn[item] = std::this_thread::get_id();
                if (item == 0) {
                    gaveUp = !secondDone.wait_for(lock, std::chrono::seconds(5), [&] { return secondIsDone; });
                } else {
                    secondIsDone = true;
                    secondDone.notify_all();
                }
            },
            [](size_t) {});
    });
    QVERIFY2(!gaveUp, "an item waited in vain for the other one to be worked on");
    QVERIFY2(workedOn[0] == caller || workedOn[1] == caller, "the calling thread worked on no item");
}

QTEST_MAIN(tst_InOrderPipeline)
#include "tst_inorderpipeline.moc"
