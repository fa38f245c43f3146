/*
 * Drives an AbstractDirFrontend through a subclass that notes each file operation as text instead
 * of touching the disk, so a test can compare the calls and their order with what the store holds
 * in memory. Commits, removals and moves reach the file operations at once; while syncing is
 * suspended they change memory alone, and resuming asks for one saveAll. Failures are injected by
 * key or for the whole load, to check what the store holds after an exception. The load tests also
 * hand over values by staging, which must stay out of sight until the load ends and then land in
 * key order.
 */
#include "abstractdirfrontend.h"
#include "spec_v1_0.h"
#include "testsupport.h"
#include "values_v1_0.h"

#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace spec::v1_0;
using namespace spec::v1_0::anon_value;
using namespace testsupport;

namespace {

// Records every call of the file operations and fails on request, so that
// the tests see what reaches the directory and in which order.
class RecordingDirFrontend : public AbstractDirFrontend
{
public:
    using AbstractDirFrontend::AbstractDirFrontend;

    // One text per file operation in call order. Tests clear it between steps, so that an empty
    // list afterwards proves the step reached no file operation.
    QStringList calls;
    // The keys whose write or removal throws. Qt compares a null QByteArray equal to an empty one,
    // so while these are unset a write or removal of the empty key would throw too.
    QByteArray failWriteOf;
    QByteArray failRemoveOf;
    // Makes loadAll throw at its end, after values were created or staged, so that a failing load
    // has something to leave behind.
    bool failLoad = false;
    QList<QByteArray> toStage;  // staged by the load, each with its position as id
    // Stays true once a look-up during the load has returned a value just staged.
    bool stagedWereSeen = false;

protected:
    void loadAll() override
    {
        // The flag is part of the text because a load has to run with syncing suspended; otherwise
        // reading the directory could write to it.
        calls << QStringLiteral("loadAll suspended=%1").arg(isSyncSuspended());
        if (toStage.isEmpty())
            value(hex("01 41"), true);
        for (int i = 0; i < toStage.size(); ++i) {
            // The position as id tells equal keys apart: the id found after the load shows which
            // staging won.
            auto *ref = new value_ObjectRef;
            ref->id = quint32(i);
            stageValue(toStage[i], ref);
            // Compares addresses, since the key may rightly hold an older value from before the
            // load. Only finding the new object itself counts as seeing it too early.
            stagedWereSeen = stagedWereSeen || value(toStage[i], false) == ref;
        }
        if (failLoad)
            throw FrontendException(QStringLiteral("broken directory"));
    }
    void saveAll() override { calls << QStringLiteral("saveAll"); }
    // "stored=1" means that a look-up of the key gives this very value. In a move it is 0, because
    // the value has already left the old key when the old files go.
    void removeFiles(const QByteArray &key, const spec::Value *v) override
    {
        // The entry is still in the store while its files go.
        calls << QStringLiteral("remove %1 stored=%2").arg(hexOf(key)).arg(value(key, false) == v);
        if (key == failRemoveOf)
            throw FrontendException(QStringLiteral("Error removing object file"));
    }
    void writeValue(const QByteArray &key, const spec::Value *v) override
    {
        // Noted before the throw below, so a failed attempt shows up in the list as well.
        calls << QStringLiteral("write %1 stored=%2").arg(hexOf(key)).arg(value(key, false) == v);
        if (key == failWriteOf)
            throw FrontendException(QStringLiteral("Error writing object file"));
    }
};

} // namespace

class tst_AbstractDirFrontend : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void construction();
    void commitWritesThrough();
    void removeValue();
    void moveValue();
    void moveValueWhoseWriteFails();
    void removePrefix();
    void removePrefixStopsAtFailure();
    void load();
    void insertValue();
    void stagedValuesComeInWhenTheLoadEnds_data();
    void stagedValuesComeInWhenTheLoadEnds();
    void dumpHeading();

private:
    // Declared before the store, so it is destroyed after it and the directory outlives the
    // frontend using it.
    QTemporaryDir tempDir;
    QScopedPointer<RecordingDirFrontend> store;
};

// Qt Test runs this before each test function and each data row, so every one starts with an empty
// store, an empty call list and no failure requested.
void tst_AbstractDirFrontend::init()
{
    QVERIFY(tempDir.isValid());
    store.reset(new RecordingDirFrontend(&metaSpec, QDir(tempDir.path())));
}

void tst_AbstractDirFrontend::construction()
{
    QCOMPARE(outcome([&] { RecordingDirFrontend s(&metaSpec, QDir(tempDir.filePath(QStringLiteral("missing")))); }),
             QStringLiteral("FrontendException: No such frontend directory"));
    // The directory exists here, so the missing spec alone must cause the exception.
    QCOMPARE(outcome([&] { RecordingDirFrontend s(nullptr, QDir(tempDir.path())); }),
             QStringLiteral("FrontendException: cannot create frontend: missing spec"));
    QCOMPARE(store->dir().absolutePath(), QDir(tempDir.path()).absolutePath());
    QVERIFY(!store->isSyncSuspended());
}

void tst_AbstractDirFrontend::commitWritesThrough()
{
    store->value(hex("01 41"), true);
    QVERIFY2(store->calls.isEmpty(), "creating a value writes nothing");
    store->commit(hex("01 41"));
    // No value is stored under this key, and the single write expected below shows that such a
    // commit does nothing.
    store->commit(hex("01 42"));
    QCOMPARE(store->calls, QStringList{"write 01 41 stored=1"});

    store->calls.clear();
    store->suspendSync();
    store->commit(hex("01 41"));
    QVERIFY(store->calls.isEmpty());
    store->resumeSync();
    // Suspension is a state and not a count: the first resume saves everything, and the second
    // finds nothing suspended and must not save again.
    store->resumeSync();
    QCOMPARE(store->calls, QStringList{"saveAll"});
}

void tst_AbstractDirFrontend::removeValue()
{
    store->value(hex("01 41"), true);
    store->value(hex("01 42"), true);
    // Removing an absent key is no error and reaches no files.
    store->removeValue(hex("01 43"));
    QVERIFY(store->calls.isEmpty());
    store->removeValue(hex("01 41"));
    QCOMPARE(store->calls, QStringList{"remove 01 41 stored=1"});
    QVERIFY(!store->contains(hex("01 41")));

    // Files that cannot be removed keep the entry.
    store->failRemoveOf = hex("01 42");
    QCOMPARE(outcome([&] { store->removeValue(hex("01 42")); }), QStringLiteral("FrontendException: Error removing object file"));
    QVERIFY(store->contains(hex("01 42")));

    store->calls.clear();
    store->suspendSync();
    // The removal failure for this key is still armed, but with syncing suspended removeFiles is
    // not called, so the entry goes.
    store->removeValue(hex("01 42"));
    QVERIFY(store->calls.isEmpty());
    QCOMPARE(store->count(), 0);
}

void tst_AbstractDirFrontend::moveValue()
{
    spec::Value *moved = store->value(hex("01 41"), true);
    store->moveValue(hex("01 41"), hex("01 42"));
    // New files first, so that a failure cannot lose the object.
    QCOMPARE(store->calls, (QStringList{"write 01 42 stored=1", "remove 01 41 stored=0"}));
    QCOMPARE(store->value(hex("01 42"), false), moved);

    store->calls.clear();
    // The value left this key in the move above. The check comes before any file operation, so the
    // call list stays empty.
    QCOMPARE(outcome([&] { store->moveValue(hex("01 41"), hex("01 43")); }),
             QStringLiteral("FrontendException: cannot move value: no such value"));
    QVERIFY(store->calls.isEmpty());

    store->suspendSync();
    store->moveValue(hex("01 42"), hex("01 43"));
    QVERIFY(store->calls.isEmpty());
    QCOMPARE(store->value(hex("01 43"), false), moved);
}

void tst_AbstractDirFrontend::moveValueWhoseWriteFails()
{
    spec::Value *moved = store->value(hex("01 41"), true);
    store->failWriteOf = hex("01 42");
    QCOMPARE(outcome([&] { store->moveValue(hex("01 41"), hex("01 42")); }),
             QStringLiteral("FrontendException: Error writing object file"));
    // The missing "remove" entry matters: the old files are untouched when the new ones cannot be
    // written. The value was already under its new key during the write, so the failure has to
    // move it back.
    QCOMPARE(store->calls, QStringList{"write 01 42 stored=1"});
    // Memory and disk agree again: the value is back under its old key.
    QCOMPARE(store->value(hex("01 41"), false), moved);
    QVERIFY(!store->contains(hex("01 42")));
    store->calls.clear();
    store->commit(hex("01 41"));
    QCOMPARE(store->calls, QStringList{"write 01 41 stored=1"});
}

void tst_AbstractDirFrontend::removePrefix()
{
    // The last key contains the byte 01 but does not start with it, so it must survive the removal
    // of prefix 01.
    for (const char *key : {"01 41", "01 42", "01 43", "05 01 41"})
        store->value(hex(key), true);
    store->removePrefix(hex("01"));
    QCOMPARE(store->calls, (QStringList{"remove 01 41 stored=1", "remove 01 42 stored=1", "remove 01 43 stored=1"}));
    QCOMPARE(store->count(), 1);

    store->calls.clear();
    store->suspendSync();
    // An empty prefix matches every key and so empties the store.
    store->removePrefix(QByteArray());
    QVERIFY(store->calls.isEmpty());
    QCOMPARE(store->count(), 0);
}

// Entries go one by one in key order, files first. With 01 42 failing, 01 41 is already gone, 01
// 42 keeps its entry and 01 43 is never reached.
void tst_AbstractDirFrontend::removePrefixStopsAtFailure()
{
    for (const char *key : {"01 41", "01 42", "01 43"})
        store->value(hex(key), true);
    store->failRemoveOf = hex("01 42");
    QCOMPARE(outcome([&] { store->removePrefix(hex("01")); }), QStringLiteral("FrontendException: Error removing object file"));
    QVERIFY(!store->contains(hex("01 41")));
    QVERIFY(store->contains(hex("01 42")));
    QVERIFY(store->contains(hex("01 43")));
}

void tst_AbstractDirFrontend::load()
{
    store->load();
    QCOMPARE(store->calls, QStringList{"loadAll suspended=1"});
    QVERIFY(!store->isSyncSuspended());
    QVERIFY(store->contains(hex("01 41")));

    // A failed load still ends the suspension it began.
    store->failLoad = true;
    QCOMPARE(outcome([&] { store->load(); }), QStringLiteral("FrontendException: broken directory"));
    QVERIFY(!store->isSyncSuspended());

    // A store suspended before the load stays suspended after it.
    store->failLoad = false;
    store->suspendSync();
    store->load();
    QVERIFY(store->isSyncSuspended());
    // The list was not cleared, so this covers all three loads: ending a load's own suspension
    // must not write back what was just read.
    QVERIFY(!store->calls.contains(QStringLiteral("saveAll")));
}

void tst_AbstractDirFrontend::insertValue()
{
    auto *first = new value_ObjectRef;
    first->id = 1;
    store->insertValue(hex("01 41"), first);
    // Handing over the stored value again keeps it alive.
    store->insertValue(hex("01 41"), first);
    // Reads through the stored pointer, which would be dangling had the second insertion deleted
    // the value as a replaced one.
    QCOMPARE(store->typedValue<value_ObjectRef>(hex("01 41"), false)->id, 1u);

    auto *second = new value_ObjectRef;
    second->id = 2;
    store->insertValue(hex("01 41"), second);
    QCOMPARE(store->value(hex("01 41"), false), second);
    QCOMPARE(store->count(), 1);

    QCOMPARE(outcome([&] { store->insertValue(hex("01 42"), nullptr); }),
             QStringLiteral("FrontendException: cannot insert value: no value given"));
    QVERIFY(!store->contains(hex("01 42")));
    QVERIFY2(store->calls.isEmpty(), "inserting writes nothing");
}

void tst_AbstractDirFrontend::stagedValuesComeInWhenTheLoadEnds_data()
{
    QTest::addColumn<QList<QByteArray>>("staged");
    QTest::addColumn<QList<QByteArray>>("storedBefore");
    QTest::addColumn<bool>("loadFails");

    // Two runs of rising keys taking turns, as a load's kinds of entry do.
    QList<QByteArray> runs;
    // Both runs use four-digit numbers, 1000 to 1299, so byte order equals numeric order within
    // each run.
    for (int i = 0; i < 300; ++i)
        runs << hex("03") + QByteArray::number(1000 + i) << hex("01") + QByteArray::number(1000 + i);
    // Rising but for neighbours swapped now and then.
    QList<QByteArray> nearly;
    // In every seven keys the fourth and fifth trade places: i = 3 gives 1004 and i = 4 gives
    // 1003. The last i, 299, has remainder 5, so no swap is cut in half and the 300 keys stay
    // distinct.
    for (int i = 0; i < 300; ++i)
        nearly << hex("02") + QByteArray::number(1000 + (i % 7 == 3 ? i + 1 : i % 7 == 4 ? i - 1 : i));
    // A falling run is too far from sorted for moving nodes one by one.
    QList<QByteArray> falling;
    for (int i = 300; i > 0; --i)
        falling << hex("05") + QByteArray::number(1000 + i);
    // Key 01 42 is staged at positions 0, 2 and 4 and must end with id 4; 01 41 at 1 and 3 must
    // end with id 3.
    const QList<QByteArray> twice{hex("01 42"), hex("01 41"), hex("01 42"), hex("01 41"), hex("01 42")};
    // Sorted, these are the empty key, 00, 00 00, ff, ff ff: a prefix comes before its extensions,
    // and bytes compare as unsigned.
    const QList<QByteArray> edges{hex("ff ff"), QByteArray(), hex("00"), hex("ff"), hex("00 00")};

    QTest::newRow("interleaved rising runs") << runs << QList<QByteArray>() << false;
    QTest::newRow("nearly sorted") << nearly << QList<QByteArray>() << false;
    QTest::newRow("falling") << falling << QList<QByteArray>() << false;
    QTest::newRow("equal keys: the last staged stays") << twice << QList<QByteArray>() << false;
    QTest::newRow("empty key and end bytes") << edges << QList<QByteArray>() << false;
    // 01 41 changes from 999 to 3, its last position in the list, while 01 43 is not staged and
    // keeps 999. With 01 42 and the 600 keys of the runs, 603 entries remain.
    QTest::newRow("into a store holding entries") << twice + runs << QList<QByteArray>{hex("01 41"), hex("01 43")} << false;
    QTest::newRow("load that fails") << runs + falling << QList<QByteArray>() << true;
}

// A load's staged values come in as if inserted one by one in the order
// staged, also when the load fails, and are seen by no look-up before.
void tst_AbstractDirFrontend::stagedValuesComeInWhenTheLoadEnds()
{
    QFETCH(QList<QByteArray>, staged);
    QFETCH(QList<QByteArray>, storedBefore);
    QFETCH(bool, loadFails);

    std::map<QByteArray, quint32> expected;
    for (const QByteArray &key : storedBefore) {
        store->typedValue<value_ObjectRef>(key, true)->id = 999;
        expected[key] = 999;
    }
    // Later positions overwrite earlier ones, which models one-by-one insertion.
    for (int i = 0; i < staged.size(); ++i)
        expected[staged[i]] = quint32(i);
    store->toStage = staged;
    store->failLoad = loadFails;
    QCOMPARE(outcome([&] { store->load(); }),
             loadFails ? QStringLiteral("FrontendException: broken directory") : QStringLiteral("ok"));

    QVERIFY2(!store->stagedWereSeen, "a look-up saw a staged value during the load");
    QCOMPARE(store->count(), int(expected.size()));
    int rank = 0;
    for (const auto &entry : expected) {
        // Checks the order by rank as well as the look-up by key below, since a badly merged store
        // could pass one and fail the other.
        QVERIFY2(store->keyAt(rank) == entry.first, qPrintable(QStringLiteral("rank %1 holds %2, expected %3")
                                                                   .arg(rank).arg(hexOf(store->keyAt(rank)), hexOf(entry.first))));
        const auto *ref = store->typedValue<value_ObjectRef>(entry.first, false);
        QVERIFY2(ref && ref->id == entry.second, qPrintable(QStringLiteral("%1 holds the value of another staging")
                                                                .arg(hexOf(entry.first))));
        ++rank;
    }
}

void tst_AbstractDirFrontend::dumpHeading()
{
    // An empty store still prints its counters, under the base class's name and not that of the
    // recording subclass.
    const QByteArray dump = capture([&](FILE *out) { store->dumpTo(out); });
    QCOMPARE(dump, QByteArray("AbstractDirFrontend dump\n  store: 0\n  dynamic ids: 1\n    object-id: 0\n"));
}

QTEST_APPLESS_MAIN(tst_AbstractDirFrontend)
#include "tst_abstractdirfrontend.moc"
