// A chunked list keeps every element where it was put while it grows, and
// frees only chunks that lie wholly before the position it is given.
#include "chunkedlist.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Each element holds a share of `token`, so the token's count tells how many
// elements were put into the list and not yet freed.
struct Element
{
    int value = -1;
    std::shared_ptr<int> token;
};

using List = ChunkedList<Element>;

} // namespace

class tst_ChunkedList : public QObject
{
    Q_OBJECT

private slots:
    void elementsStayInPlace();
    void releaseBefore_data();
    void releaseBefore();
    void appendWhileReadAndReleased();
};

void tst_ChunkedList::elementsStayInPlace()
{
    List list;
    std::vector<const Element *> addresses;
    for (int i = 0; i < 40000; ++i) {
        list.push_back({i, nullptr});
        addresses.push_back(&list[size_t(i)]);
    }
    QCOMPARE(list.size(), size_t(40000));
    for (size_t i = 0; i < addresses.size(); ++i) {
        QVERIFY2(&list[i] == addresses[i], qPrintable(QStringLiteral("element %1 moved while the list grew").arg(i)));
        QVERIFY2(list[i].value == int(i), qPrintable(QStringLiteral("element %1 holds %2").arg(i).arg(list[i].value)));
    }
}

void tst_ChunkedList::releaseBefore_data()
{
    QTest::addColumn<double>("chunks");     // elements put, in chunks
    QTest::addColumn<double>("before");     // where the release ends, in chunks
    QTest::addColumn<double>("released");   // the chunks that must be freed

    QTest::newRow("nothing before the start") << 2.5 << 0.0 << 0.0;
    QTest::newRow("within the first chunk") << 2.5 << 0.9 << 0.0;
    QTest::newRow("up to the end of the first chunk") << 2.5 << 1.0 << 1.0;
    QTest::newRow("into the last chunk") << 2.5 << 2.2 << 2.0;
    QTest::newRow("past the end") << 2.5 << 3.0 << 2.5;
    QTest::newRow("to the end of full chunks") << 2.0 << 2.0 << 2.0;
}

void tst_ChunkedList::releaseBefore()
{
    QFETCH(double, chunks);
    QFETCH(double, before);
    QFETCH(double, released);
    const size_t chunk = List::chunkLength;
    QVERIFY2(chunk > 1, "a chunk holds a single element, so no row tells chunks apart");
    const size_t count = size_t(chunks * double(chunk));
    const size_t freed = std::min(count, size_t(released * double(chunk)));

    List list;
    const std::shared_ptr<int> token = std::make_shared<int>();
    for (size_t i = 0; i < count; ++i)
        list.push_back({int(i), token});
    list.releaseBefore(size_t(before * double(chunk)));
    // Released again up to an earlier position, nothing more goes.
    list.releaseBefore(chunk / 2);

    const size_t alive = size_t(token.use_count() - 1);
    QVERIFY2(alive == count - freed, qPrintable(QStringLiteral("%1 of %2 elements alive, expected %3")
                                                    .arg(alive).arg(count).arg(count - freed)));
    for (size_t i = freed; i < count; ++i)
        QVERIFY2(list[i].value == int(i) && list[i].token, qPrintable(QStringLiteral("element %1 was lost").arg(i)));
}

// One thread appends and publishes while another reads what was published
// and releases what it has read, as a load's walk and its storing do; the
// table of chunks is replaced many times meanwhile.
void tst_ChunkedList::appendWhileReadAndReleased()
{
    const size_t count = List::chunkLength * 300 + 7;
    List list;
    std::atomic<size_t> published{0};
    const std::shared_ptr<int> token = std::make_shared<int>();
    std::thread appender([&] {
        for (size_t i = 0; i < count; ++i) {
            list.push_back({int(i), token});
            published.store(i + 1);
        }
    });
    size_t wrong = 0;
    for (size_t i = 0; i < count; ++i) {
        while (published.load() <= i)
            std::this_thread::yield();
        wrong += list[i].value == int(i) ? 0 : 1;
        list.releaseBefore(i + 1);
    }
    appender.join();
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 elements read wrong while the list grew").arg(wrong)));
    const size_t alive = size_t(token.use_count() - 1);
    QVERIFY2(alive == count % List::chunkLength,
             qPrintable(QStringLiteral("%1 elements alive, expected those of the last chunk only").arg(alive)));
}

QTEST_APPLESS_MAIN(tst_ChunkedList)
#include "tst_chunkedlist.moc"
