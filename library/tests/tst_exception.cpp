/*
 * Checks that the exception types can be caught as Exception with their message text unchanged,
 * and that a handler can still tell one type from another. A helper throws the type that a Kind
 * names; one test runs it over a table of rows, the other calls it with Spec alone and then copies
 * an exception into its base type.
 */
#include "exception.h"

#include <QtTest>

class tst_Exception : public QObject
{
    Q_OBJECT

private slots:
    void caughtAsRootWithExactText_data();
    void caughtAsRootWithExactText();
    void kindTellsTheSource();
};

namespace {
enum Kind { Root, Key, Spec, Frontend };

[[noreturn]] void throwKind(Kind kind, const QString &message)
{
    switch (kind) {
    case Key: throw KeyException(message);
    case Spec: throw SpecException(message);
    case Frontend: throw FrontendException(message);
    case Root: break;
    }
    // A value without a throwing case ends up here too, so the function never returns, as
    // [[noreturn]] demands.
    throw Exception(message);
}
} // namespace

void tst_Exception::caughtAsRootWithExactText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("root") << int(Root) << QStringLiteral("cannot get integer value: key too small");
    QTest::newRow("key") << int(Key) << QStringLiteral("cannot paste key: no such key");
    QTest::newRow("spec") << int(Spec) << QStringLiteral("value too big for enum");
    QTest::newRow("frontend") << int(Frontend) << QStringLiteral("no such value");
    QTest::newRow("non-ASCII") << int(Frontend) << QStringLiteral("Fehler: Ä");
}

void tst_Exception::caughtAsRootWithExactText()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    try {
        throwKind(Kind(kind), message);
        QFAIL("nothing thrown");
    } catch (const Exception &e) {
        QCOMPARE(e.message, message);
    }
}

void tst_Exception::kindTellsTheSource()
{
    bool caughtAsSpec = false;
    try {
        // The KeyException handler stands first, so a SpecException derived from KeyException
        // would land there and fail.
        throwKind(Spec, QStringLiteral("no such value for enum"));
    } catch (const KeyException &) {
        QFAIL("a SpecException is no KeyException");
    } catch (const SpecException &e) {
        caughtAsSpec = e.message == QLatin1String("no such value for enum");
    }
    QVERIFY(caughtAsSpec);

    const FrontendException original(QStringLiteral("copy me"));
    // Copying into the base type slices the object, yet the message must survive.
    const Exception copy = original;
    QCOMPARE(copy.message, original.message);
}

QTEST_APPLESS_MAIN(tst_Exception)
#include "tst_exception.moc"
