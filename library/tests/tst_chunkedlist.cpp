// A chunked list keeps every element where it was put while it grows, and
// frees only chunks that lie wholly before the position it is given.
#include "chunkedlist.h"

#include <QtTest>

#include <memory>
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
    std::vector<int> visited;
    list.forEach([&](const Element &element) { visited.push_back(element.value); });
    QCOMPARE(visited.size(), count - freed);
    for (size_t i = 0; i < visited.size(); ++i)
        QVERIFY2(visited[i] == int(freed + i), "forEach visited a released element or left one out");
}

QTEST_APPLESS_MAIN(tst_ChunkedList)
#include "tst_chunkedlist.moc"
