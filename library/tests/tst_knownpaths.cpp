/*
 * Fills a set of path strings with 20000 entries, removes a regular share of them and checks
 * membership and size after each stage, then does the same on a small scale for clearing. Keys
 * come from a number, so whether a path should be present follows from its index.
 */
#include "knownpaths.h"

#include <QtTest>

class tst_KnownPaths : public QObject
{
    Q_OBJECT

private slots:
    void insertRemoveContains_data();
    void insertRemoveContains();
    void clearForgetsEverything();
};

namespace {

// Quotient and remainder together give a different path for every index: 1234 becomes
// letter/12/34/content.
QString pathOf(int i) { return QStringLiteral("letter/%1/%2/content").arg(i / 100).arg(i % 100); }

} // namespace

void tst_KnownPaths::insertRemoveContains_data()
{
    QTest::addColumn<bool>("reserved");
    QTest::addColumn<int>("removeEvery");
    QTest::newRow("grown while inserting, every third removed") << false << 3;
    QTest::newRow("room made beforehand, every other removed") << true << 2;
    QTest::newRow("all removed") << false << 1;
}

// Removal moves keys back into the freed slot: every key left must still be
// found, and none removed.
void tst_KnownPaths::insertRemoveContains()
{
    QFETCH(bool, reserved);
    QFETCH(int, removeEvery);
    const int count = 20000;
    KnownPaths paths;
    if (reserved)
        paths.reserve(count);
    for (int i = 0; i < count; ++i)
        paths.insert(pathOf(i));
    // A path inserted twice must count once.
    paths.insert(pathOf(0));
    QCOMPARE(paths.size(), size_t(count));
    // With every third removed, indexes 0 to 19998 go, which is 6667 paths, and 13333 stay.
    int removed = 0;
    for (int i = 0; i < count; i += removeEvery, ++removed)
        paths.remove(pathOf(i));
    // Removing an unknown path must leave the size alone.
    paths.remove(QStringLiteral("never/inserted"));
    QCOMPARE(paths.size(), size_t(count - removed));
    for (int i = 0; i < count; ++i) {
        QVERIFY2(paths.contains(pathOf(i)) == (i % removeEvery != 0),
                 qPrintable(pathOf(i) + (i % removeEvery ? QStringLiteral(" was lost") : QStringLiteral(" stayed"))));
    }
    for (int i = 0; i < count; i += removeEvery)
        paths.insert(pathOf(i));
    for (int i = 0; i < count; ++i)
        QVERIFY2(paths.contains(pathOf(i)), qPrintable(pathOf(i) + QStringLiteral(" was not inserted again")));
    // The start of a stored path, here that of index 102, is not itself a member.
    QVERIFY(!paths.contains(QStringLiteral("letter/1/2")));
}

void tst_KnownPaths::clearForgetsEverything()
{
    KnownPaths paths;
    paths.insert(QStringLiteral("person/ifxg4"));
    paths.clear();
    QCOMPARE(paths.size(), size_t(0));
    QVERIFY(!paths.contains(QStringLiteral("person/ifxg4")));
    paths.insert(QStringLiteral("person/ifxg4"));
    QVERIFY(paths.contains(QStringLiteral("person/ifxg4")));
}

QTEST_APPLESS_MAIN(tst_KnownPaths)
#include "tst_knownpaths.moc"
