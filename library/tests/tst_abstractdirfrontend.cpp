#include "abstractdirfrontend.h"
#include "spec_v1_0.h"
#include "testsupport.h"
#include "values_v1_0.h"

#include <QTemporaryDir>
#include <QtTest>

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

    QStringList calls;
    QByteArray failWriteOf;
    QByteArray failRemoveOf;
    bool failLoad = false;

protected:
    void loadAll() override
    {
        calls << QStringLiteral("loadAll suspended=%1").arg(isSyncSuspended());
        value(hex("01 41"), true);
        if (failLoad)
            throw FrontendException(QStringLiteral("broken directory"));
    }
    void saveAll() override { calls << QStringLiteral("saveAll"); }
    void removeFiles(const QByteArray &key, const spec::Value *v) override
    {
        // The entry is still in the store while its files go.
        calls << QStringLiteral("remove %1 stored=%2").arg(hexOf(key)).arg(value(key, false) == v);
        if (key == failRemoveOf)
            throw FrontendException(QStringLiteral("Error removing object file"));
    }
    void writeValue(const QByteArray &key, const spec::Value *v) override
    {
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
    void dumpHeading();

private:
    QTemporaryDir tempDir;
    QScopedPointer<RecordingDirFrontend> store;
};

void tst_AbstractDirFrontend::init()
{
    QVERIFY(tempDir.isValid());
    store.reset(new RecordingDirFrontend(&metaSpec, QDir(tempDir.path())));
}

void tst_AbstractDirFrontend::construction()
{
    QCOMPARE(outcome([&] { RecordingDirFrontend s(&metaSpec, QDir(tempDir.filePath(QStringLiteral("missing")))); }),
             QStringLiteral("FrontendException: No such frontend directory"));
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
    store->commit(hex("01 42"));
    QCOMPARE(store->calls, QStringList{"write 01 41 stored=1"});

    store->calls.clear();
    store->suspendSync();
    store->commit(hex("01 41"));
    QVERIFY(store->calls.isEmpty());
    store->resumeSync();
    store->resumeSync();
    QCOMPARE(store->calls, QStringList{"saveAll"});
}

void tst_AbstractDirFrontend::removeValue()
{
    store->value(hex("01 41"), true);
    store->value(hex("01 42"), true);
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
    for (const char *key : {"01 41", "01 42", "01 43", "05 01 41"})
        store->value(hex(key), true);
    store->removePrefix(hex("01"));
    QCOMPARE(store->calls, (QStringList{"remove 01 41 stored=1", "remove 01 42 stored=1", "remove 01 43 stored=1"}));
    QCOMPARE(store->count(), 1);

    store->calls.clear();
    store->suspendSync();
    store->removePrefix(QByteArray());
    QVERIFY(store->calls.isEmpty());
    QCOMPARE(store->count(), 0);
}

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
    QVERIFY(!store->calls.contains(QStringLiteral("saveAll")));
}

void tst_AbstractDirFrontend::insertValue()
{
    auto *first = new value_ObjectRef;
    first->id = 1;
    store->insertValue(hex("01 41"), first);
    // Handing over the stored value again keeps it alive.
    store->insertValue(hex("01 41"), first);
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

void tst_AbstractDirFrontend::dumpHeading()
{
    const QByteArray dump = capture([&](FILE *out) { store->dumpTo(out); });
    QCOMPARE(dump, QByteArray("AbstractDirFrontend dump\n  store: 0\n  dynamic ids: 1\n    object-id: 0\n"));
}

QTEST_APPLESS_MAIN(tst_AbstractDirFrontend)
#include "tst_abstractdirfrontend.moc"
