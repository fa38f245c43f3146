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
#include <algorithm>
#include <new>
#include <numeric>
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

// Returns the items 0 to `count` - 1, in order.
std::vector<int> firstItems(int count)
{
    std::vector<int> items(static_cast<size_t>(count));
    std::iota(items.begin(), items.end(), 0);
    return items;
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
    void itemsStillComing_data();
    void itemsStillComing();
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
    QVERIFY2(consumed == firstItems(expected),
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

// A producer publishes the items while the pipeline runs, in steps of
// `step`; when `starving`, each step only once every item before it was
// consumed, so that every side keeps waiting for the feed. It is a thread
// of the test's own, or the pipeline's own producer.
void tst_InOrderPipeline::itemsStillComing_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("starving");
    QTest::addColumn<bool>("pipelineProduces");
    QTest::addColumn<int>("failingItem");   // -1: none fails
    QTest::addColumn<QString>("failingSide");   // "work", "consumer" or "producer", after publishing all

    const QString none;
    QTest::newRow("none published") << 0 << 3 << 1 << false << false << -1 << none;
    QTest::newRow("published in steps") << 5000 << 3 << 7 << false << false << -1 << none;
    QTest::newRow("starved, one at a time") << 400 << 3 << 1 << true << false << -1 << none;
    QTest::newRow("starved, in steps wider than the window") << 400 << 2 << 40 << true << false << -1 << none;
    QTest::newRow("starved, no workers") << 300 << 0 << 3 << true << false << -1 << none;
    QTest::newRow("work fails while more come") << 5000 << 3 << 5 << false << false << 1200 << "work";
    QTest::newRow("consumer fails while more come") << 5000 << 3 << 5 << true << false << 700 << "consumer";
    QTest::newRow("produced on a worker") << 5000 << 3 << 7 << false << true << -1 << none;
    QTest::newRow("produced on the only worker, starved") << 300 << 1 << 2 << true << true << -1 << none;
    QTest::newRow("produced before the work, no workers") << 300 << 0 << 2 << false << true << -1 << none;
    QTest::newRow("producer fails") << 2000 << 3 << 7 << false << true << 2000 << "producer";
    QTest::newRow("producer fails, no workers") << 200 << 0 << 7 << false << true << 200 << "producer";
    QTest::newRow("consumer fails while the producer goes on") << 1000 << 3 << 1 << true << true << 50 << "consumer";
}

void tst_InOrderPipeline::itemsStillComing()
{
    QFETCH(int, count);
    QFETCH(int, workers);
    QFETCH(int, step);
    QFETCH(bool, starving);
    QFETCH(bool, pipelineProduces);
    QFETCH(int, failingItem);
    QFETCH(QString, failingSide);
    constexpr size_t window = 16;

    InOrderPipeline::Feed feed;
    std::atomic<size_t> consumedCount{0};
    std::atomic<bool> pipelineReturned{false};
    std::atomic<bool> workedUnpublished{false};
    std::vector<int> consumed;
    const auto produce = [&] {
        for (int published = 0; published < count && !feed.abandoned();) {
            while (starving && consumedCount.load() < size_t(published) && !pipelineReturned.load() && !feed.abandoned())
                std::this_thread::yield();
            published = std::min(count, published + step);
            feed.publish(size_t(published));
        }
        if (failingSide == QLatin1String("producer"))
            throw std::runtime_error("broken");
        feed.close();
    };
    QString result = QStringLiteral("ok");
    finishesOrFails(120, "the pipeline fed while it runs", [&] {
        std::thread producer;
        if (!pipelineProduces)
            producer = std::thread(produce);
        try {
            InOrderPipeline::run(
                feed, workers, window,
                [&](size_t item) {
                    if (item >= feed.published())
                        workedUnpublished.store(true);
                    if (failingSide == QLatin1String("work") && int(item) == failingItem)
                        throw std::runtime_error("broken");
                },
                [&](size_t item) {
                    if (failingSide == QLatin1String("consumer") && int(item) == failingItem)
                        throw std::runtime_error("broken");
                    consumed.push_back(int(item));
                    consumedCount.store(item + 1);
                },
                pipelineProduces ? std::function<void()>(produce) : nullptr);
        } catch (const std::exception &e) {
            result = QString::fromLatin1(e.what());
        }
        pipelineReturned.store(true);
        if (producer.joinable())
            producer.join();
    });
    QCOMPARE(result, failingItem >= 0 ? QStringLiteral("broken") : QStringLiteral("ok"));
    QVERIFY2(!workedUnpublished.load(), "an item was worked on before it was published");
    const int expected = failingItem >= 0 ? failingItem : count;
    QVERIFY2(consumed == firstItems(expected),
             qPrintable(QStringLiteral("consumed %1 items, expected %2 in item order").arg(consumed.size()).arg(expected)));
    if (failingSide == QLatin1String("consumer") && pipelineProduces)
        QVERIFY2(feed.published() < size_t(count), "the producer was not told to stop when the consumer gave up");
}

QTEST_MAIN(tst_InOrderPipeline)
#include "tst_inorderpipeline.moc"
