#include "filestamptable.h"

#include <QtTest>

class tst_FileStampTable : public QObject
{
    Q_OBJECT

private slots:
    void known_data();
    void known();
    void manyStampsStayKnown_data();
    void manyStampsStayKnown();
    void clearForgetsEverything();
};

namespace {

FileStamp stamp(quint64 device, quint64 inode, qint64 size, qint64 modifiedNs)
{
    FileStamp s;
    s.device = device;
    s.inode = inode;
    s.size = size;
    s.modifiedNs = modifiedNs;
    return s;
}

} // namespace

Q_DECLARE_METATYPE(FileStamp)

void tst_FileStampTable::known_data()
{
    QTest::addColumn<QVector<FileStamp>>("noted");
    QTest::addColumn<FileStamp>("asked");
    QTest::addColumn<bool>("known");

    const FileStamp file = stamp(2049, 1234567, 300, 1700000000123456789);
    QTest::newRow("nothing noted") << QVector<FileStamp>{} << file << false;
    QTest::newRow("the same file unchanged") << QVector<FileStamp>{file} << file << true;
    QTest::newRow("another size") << QVector<FileStamp>{file} << stamp(2049, 1234567, 301, file.modifiedNs) << false;
    QTest::newRow("another time, by a nanosecond")
        << QVector<FileStamp>{file} << stamp(2049, 1234567, 300, file.modifiedNs + 1) << false;
    QTest::newRow("another inode") << QVector<FileStamp>{file} << stamp(2049, 1234568, 300, file.modifiedNs) << false;
    QTest::newRow("the same inode on another device")
        << QVector<FileStamp>{file} << stamp(2050, 1234567, 300, file.modifiedNs) << false;
    const FileStamp rewritten = stamp(2049, 1234567, 420, file.modifiedNs + 5);
    QTest::newRow("rewritten: the latest counts") << QVector<FileStamp>{file, rewritten} << rewritten << true;
    QTest::newRow("rewritten: the earlier is gone") << QVector<FileStamp>{file, rewritten} << file << false;
    QTest::newRow("a stamp that is no stamp is not kept")
        << QVector<FileStamp>{stamp(2049, 1234567, -1, 0)} << stamp(2049, 1234567, -1, 0) << false;
}

void tst_FileStampTable::known()
{
    QFETCH(QVector<FileStamp>, noted);
    QFETCH(FileStamp, asked);
    QFETCH(bool, known);

    FileStampTable table;
    for (const FileStamp &s : noted)
        table.note(s);
    QCOMPARE(table.isKnown(asked), known);
}

void tst_FileStampTable::manyStampsStayKnown_data()
{
    QTest::addColumn<bool>("reserved");
    QTest::newRow("grown while noting") << false;
    QTest::newRow("room made beforehand") << true;
}

// Neighbouring inodes on two devices, as a load meets them: every stamp is
// found after the table grew or was filled to its limit, and none is taken
// for another.
void tst_FileStampTable::manyStampsStayKnown()
{
    QFETCH(bool, reserved);
    const quint64 count = 30000;
    FileStampTable table;
    if (reserved)
        table.reserve(2 * count);
    for (quint64 i = 0; i < count; ++i) {
        table.note(stamp(1, 1000 + i, qint64(i), qint64(i) * 7));
        table.note(stamp(2, 1000 + i, qint64(i) + 1, qint64(i) * 7));
    }
    QCOMPARE(table.size(), size_t(2 * count));
    for (quint64 i = 0; i < count; ++i) {
        QVERIFY2(table.isKnown(stamp(1, 1000 + i, qint64(i), qint64(i) * 7)),
                 qPrintable(QStringLiteral("inode %1 on device 1 was lost").arg(1000 + i)));
        QVERIFY2(table.isKnown(stamp(2, 1000 + i, qint64(i) + 1, qint64(i) * 7)),
                 qPrintable(QStringLiteral("inode %1 on device 2 was lost").arg(1000 + i)));
        QVERIFY2(!table.isKnown(stamp(1, 1000 + i, qint64(i) + 1, qint64(i) * 7)),
                 qPrintable(QStringLiteral("inode %1 took the stamp of another device").arg(1000 + i)));
    }
    QVERIFY(!table.isKnown(stamp(1, 1000 + count, qint64(count), qint64(count) * 7)));
}

void tst_FileStampTable::clearForgetsEverything()
{
    FileStampTable table;
    const FileStamp file = stamp(7, 99, 10, 20);
    table.note(file);
    table.clear();
    QCOMPARE(table.size(), size_t(0));
    QVERIFY2(!table.isKnown(file), "a stamp outlived clear()");
    table.note(file);
    QVERIFY2(table.isKnown(file), "a stamp noted after clear() was not kept");
}

QTEST_APPLESS_MAIN(tst_FileStampTable)
#include "tst_filestamptable.moc"
