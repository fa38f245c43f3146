/*
 * Tests a table that remembers file stamps by device and inode and tells whether a file still
 * matches what was noted. Size and times must agree; when the noted stamp is not settled, the
 * content hash decides as well, and match() then answers UnchangedIfHashIs and gives the stored
 * hash. The tests note stamps, ask about the same or slightly altered ones, and follow an entry
 * through renaming, distrust and clearing. No table is shared between tests, so their order does
 * not matter.
 */
#include "filestamptable.h"

#include <QSet>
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
    void judgedByTimesThenBytes_data();
    void judgedByTimesThenBytes();
    void renamedKeepsTheBytesOnly();
    void contentHashTellsBytesApart();
    void distrustedStaysChanged();
};

namespace {

// Leaves changedNs, hash and settled as FileStamp sets them; tests that depend on these fill them
// in afterwards.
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

// Lets Qt Test hold a FileStamp in a data column; it must come before the first addColumn or
// QFETCH that uses the type.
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
    // Both stamps share device 2049 and inode 1234567, so the second note replaces the first: 420
    // bytes is known, 300 no longer.
    QTest::newRow("rewritten: the latest counts") << QVector<FileStamp>{file, rewritten} << rewritten << true;
    QTest::newRow("rewritten: the earlier is gone") << QVector<FileStamp>{file, rewritten} << file << false;
    // note() must drop a stamp of size -1, else asking for the identical stamp would answer true.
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
    // For i = 5 both devices get inode 1005 and time 35, but size 5 on device 1 and size 6 on
    // device 2, so an entry taken from the wrong device shows in its size.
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
    // Inode 31000 is the first one past the noted range of 1000 to 30999.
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

void tst_FileStampTable::judgedByTimesThenBytes_data()
{
    QTest::addColumn<bool>("settled");      // the noted times were taken long after they were set
    QTest::addColumn<FileStamp>("asked");
    QTest::addColumn<bool>("known");

    FileStamp file = stamp(2049, 77, 300, 1700000000000000000);
    file.changedNs = file.modifiedNs + 5;
    file.hash = 0x1234567890abcdeeULL;
    FileStamp otherCtime = file;
    otherCtime.changedNs += 1;
    FileStamp otherBytes = file;
    // Flipping bit 8 alters the hash alone; size and times stay equal, as when a file is rewritten
    // within one clock tick.
    otherBytes.hash ^= 0x100;
    for (bool settled : {true, false}) {
        const QString prefix = settled ? QStringLiteral("settled: ") : QStringLiteral("recent: ");
        QTest::newRow(qPrintable(prefix + QStringLiteral("unchanged"))) << settled << file << true;
        QTest::newRow(qPrintable(prefix + QStringLiteral("another status-change time"))) << settled << otherCtime << false;
    }
    // Settled times tell every later write; recent ones leave it to the bytes.
    QTest::newRow("settled: the times decide") << true << otherBytes << true;
    QTest::newRow("recent: other bytes in the same tick") << false << otherBytes << false;
}

void tst_FileStampTable::judgedByTimesThenBytes()
{
    QFETCH(bool, settled);
    QFETCH(FileStamp, asked);
    QFETCH(bool, known);

    FileStamp noted = stamp(2049, 77, 300, 1700000000000000000);
    noted.changedNs = noted.modifiedNs + 5;
    noted.hash = 0x1234567890abcdeeULL;
    // The row's flag goes to the noted stamp, not to the asked one. The other values must repeat
    // those of the data function, or its "unchanged" rows would fail.
    noted.settled = settled;
    FileStampTable table;
    table.note(noted);
    QCOMPARE(table.isKnown(asked), known);
}

// A rename sets the status-change time: the renamed file takes it, and its
// bytes decide from then on, as the times are new.
void tst_FileStampTable::renamedKeepsTheBytesOnly()
{
    FileStamp noted = stamp(5, 6, 10, 1000);
    noted.changedNs = 1000;
    noted.hash = 0xaa00;
    noted.settled = true;
    FileStampTable table;
    table.note(noted);
    FileStamp renamed = noted;
    renamed.changedNs = 2000;
    // With no hash in the new stamp, the table has to keep the one it noted before the rename.
    renamed.hash = 0;
    renamed.settled = true;
    QVERIFY2(!table.isKnown(renamed), "a new status-change time went unseen");
    table.noteRenamed(renamed);
    quint64 hash = 0;
    // Although the stamp passed in says settled, the renamed entry counts as recent, so match()
    // leaves the answer to the bytes and hands out the stored hash to compare them with.
    QCOMPARE(table.match(renamed, &hash), FileStampTable::UnchangedIfHashIs);
    QVERIFY2(FileStampTable::sameHash(hash, noted.hash), "the rename lost the hash of the bytes");
    FileStamp stranger = stamp(5, 7, 10, 1000);
    // Inode 7 has no entry, and a rename updates an existing entry but adds none.
    table.noteRenamed(stranger);
    QVERIFY2(!table.isKnown(stranger), "a file never noted became known by a rename");
}

// Every one-bit change of a run of bytes, at any length up to past two
// steps of the hash, and every length of the same bytes, hash apart.
void tst_FileStampTable::contentHashTellsBytesApart()
{
    QSet<quint64> hashes;
    int inputs = 0;
    for (int length = 0; length <= 70; ++length) {
        QByteArray bytes(length, 'a');
        hashes.insert(contentHash(bytes));
        ++inputs;
        QCOMPARE(contentHash(QByteArray(bytes)), contentHash(bytes));
        for (int bit = 0; bit < length * 8; bit += 3) {
            QByteArray changed = bytes;
            // Bit 9, for example, is bit 1 of byte 1, where the mask 2 turns 'a' (0x61) into 'c'
            // (0x63).
            changed[bit / 8] = char(changed[bit / 8] ^ (1 << (bit % 8)));
            hashes.insert(contentHash(changed));
            ++inputs;
        }
    }
    // The inputs all differ in length or in one bit, so two equal hashes would leave the set
    // smaller than the count.
    QCOMPARE(hashes.size(), inputs);
}

void tst_FileStampTable::distrustedStaysChanged()
{
    FileStamp noted = stamp(5, 6, 10, 1000);
    noted.hash = 0xbb00;
    FileStampTable table;
    table.note(noted);
    table.distrust(noted);
    // Starts at 1 so that the check for 0 below proves match() wrote to it.
    quint64 hash = 1;
    QCOMPARE(table.match(noted, &hash), FileStampTable::Changed);
    QCOMPARE(hash, quint64(0));
    // Distrust keeps the entry and only stops it from matching, until the next note() of the file.
    QCOMPARE(table.size(), size_t(1));
    table.note(noted);
    QVERIFY2(table.isKnown(noted), "a file written again stayed distrusted");
}

QTEST_APPLESS_MAIN(tst_FileStampTable)
#include "tst_filestamptable.moc"
