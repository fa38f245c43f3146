// An entry key holds any bytes, 0x00 included, in place or beyond, and a
// change through data() reaches that key alone.
#include "entrykey.h"

#include <QtTest>

class tst_EntryKey : public QObject
{
    Q_OBJECT

private slots:
    void holdsItsBytes_data();
    void holdsItsBytes();
};

void tst_EntryKey::holdsItsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("\x07", 1);
    QTest::newRow("zero bytes inside") << QByteArray("\x00\x01\x00", 3);
    QTest::newRow("as many as fit in place") << QByteArray(EntryKey::inPlace, '\x5a');
    QTest::newRow("one more than fit in place") << QByteArray(EntryKey::inPlace + 1, '\x00');
    QTest::newRow("long") << QByteArray(200, '\xff');
}

void tst_EntryKey::holdsItsBytes()
{
    QFETCH(QByteArray, bytes);
    const EntryKey key(bytes);
    QCOMPARE(key.size(), bytes.size());
    QCOMPARE(key.toByteArray(), bytes);

    // A copy changed through data() leaves the original as it was.
    EntryKey changed = key;
    if (!bytes.isEmpty()) {
        changed.data()[bytes.size() - 1] = '\x42';
        QByteArray expected = bytes;
        expected[bytes.size() - 1] = '\x42';
        QVERIFY2(changed.toByteArray() == expected, "a change through data() did not reach the key");
        QVERIFY2(key.toByteArray() == bytes, "a change of a copy reached the original");
    }
    QCOMPARE(QByteArray(changed.constData(), changed.size()), changed.toByteArray());
}

QTEST_APPLESS_MAIN(tst_EntryKey)
#include "tst_entrykey.moc"
