/*
 * Exercises an in-memory key/value store from outside: creating values under binary keys, finding
 * them by key or rank, walking prefixes, moving, removing, handing out ids and dumping as text.
 * Keys are written in hex; the first byte selects a key declaration of the 1.0 schema, which also
 * settles the value type a new key gets. Expected failures are compared as text, since outcome
 * yields "ok" or the exception's type and message. Tests build their own stores, so no entries or
 * id counters pass from one test to the next.
 */
#include "memoryfrontend.h"
#include "spec_v1_0.h"
#include "testsupport.h"
#include "values_v1_0.h"

#include <QtTest>

using namespace spec::v1_0;
using namespace spec::v1_0::anon_value;
using namespace testsupport;

namespace {

// A dynamic-id type of a one-byte kind, so that its counter overflows quickly.
const spec::DeclType tinyIdType = {"tiny-id", "tiny-id", spec::TypeKind::UInt8, 1, nullptr, nullptr, 0, nullptr, 1, nullptr, 0};
// Names slot 2 although the schema has a single dynamic-id type, so acquireId has to refuse it.
// tinyIdType names slot 1, the slot of declType_ObjectId, and therefore draws on that counter.
const spec::DeclType secondSlotType = {"second-id", "second-id", spec::TypeKind::UInt32, 4, nullptr, nullptr, 0, nullptr, 2, nullptr, 0};

// Gives the keys in the order forEach visits them, so one list comparison checks content and order
// together.
QStringList keysOf(const SyncFrontend &store)
{
    QStringList keys;
    store.forEach([&](QByteArray key, spec::Value *) { keys << hexOf(key); });
    return keys;
}

} // namespace

// QtTest runs the private slots, and a slot ending in _data fills the rows for the slot of the
// same name without it.
class tst_MemoryFrontend : public QObject
{
    Q_OBJECT

private slots:
    void constructionNeedsSchema();
    void valueCreation_data();
    void valueCreation();
    void valueWithoutCreation();
    void typedAccess();
    void boundsAndRanks();
    void prefixEnd_data();
    void prefixEnd();
    void moveValue();
    void removeValue();
    void removePrefix_data();
    void removePrefix();
    void acquireId();
    void acquireIdOverflow();
    void dumpEmpty();
    void dumpEntries();
    void endDestroysEveryValue();
};

// A null schema is refused by the constructor itself, not by the first call that needs it. The
// address comparison shows that the schema is kept by pointer and not copied.
void tst_MemoryFrontend::constructionNeedsSchema()
{
    QCOMPARE(outcome([] { MemoryFrontend store(nullptr); }),
             QStringLiteral("FrontendException: cannot create frontend: missing spec"));
    MemoryFrontend store(&metaSpec);
    QCOMPARE(store.metaSpec, &metaSpec);
    QCOMPARE(store.count(), 0);
}

// "result" holds either the name of the expected value type or the full failure text;
// valueCreation tells them apart by whether the call threw.
void tst_MemoryFrontend::valueCreation_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("result");

    // The key reads 02 for person-object, 00 00 00 07 for object id 7, 02 for the second property,
    // name, and 01 for the first language, en.
    QTest::newRow("person name") << hex("02 00 00 00 07 02 01") << "text-line";
    // Property 3 is sex, which names its own value type and so displaces the text-line default of
    // the person properties.
    QTest::newRow("person sex") << hex("02 00 00 00 07 03 02") << "person-sex";
    QTest::newRow("null language allowed") << hex("02 00 00 00 07 02 00") << "text-line";
    // The name in a class key is a flex-string and may be empty, so the type byte alone is a
    // complete key.
    QTest::newRow("class key with empty name") << hex("01") << "object-ref";
    QTest::newRow("content") << hex("0d 00 00 00 01") << "text-annotated";
    // Two languages are declared: 1 and 2 are valid, 0 is null, and 3 is the first number out of
    // range.
    QTest::newRow("language out of range") << hex("02 00 00 00 07 02 03") << "FrontendException: error creating value: invalid key";
    // The key stops before the property byte, and person-object has no value type of its own to
    // fall back on.
    QTest::newRow("prefix without value type") << hex("02 00 00 00 07") << "FrontendException: error creating value: key does not map to a value";
    // 12 hex is 18, intro-object. Its property enumeration has no default value type, so property
    // 0 leaves nothing to create.
    QTest::newRow("intro property null") << hex("12 00 00 00 07 00 01") << "FrontendException: error creating value: key does not map to a value";
    // 13 hex is 19, one more than the 18 declared key types.
    QTest::newRow("no such key") << hex("13") << "KeyException: cannot paste key: no such key";
    // The four-byte object id breaks off after two bytes. That is corrupted data, unlike the row
    // that ends cleanly between two fields.
    QTest::newRow("corrupted key") << hex("02 00 00") << "KeyException: cannot paste key: corrupted data";
}

void tst_MemoryFrontend::valueCreation()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, result);
    MemoryFrontend store(&metaSpec);
    spec::Value *created = nullptr;
    const QString failure = outcome([&] { created = store.value(key, true); });
    // On failure the count must still be 0: a refused key may not leave an entry behind.
    if (failure != QLatin1String("ok")) {
        QCOMPARE(failure, result);
        QCOMPARE(store.count(), 0);
        return;
    }
    QCOMPARE(spec::nameText(created->valueType()->name), result);
    // Asking again with creation allowed must return the existing object; replacing it would lose
    // its data and strand pointers already handed out.
    QCOMPARE(store.value(key, true), created);
    QCOMPARE(store.value(key, false), created);
    QCOMPARE(store.count(), 1);
    QCOMPARE(store.keyAt(0), key);
}

// With creation off the call is a plain search: it returns null, adds nothing, and does not throw
// even for ff, a type byte beyond the schema.
void tst_MemoryFrontend::valueWithoutCreation()
{
    MemoryFrontend store(&metaSpec);
    QCOMPARE(store.value(hex("01 41"), false), nullptr);
    // Keys that could never be created are simply absent.
    QCOMPARE(store.value(hex("ff 00"), false), nullptr);
    QCOMPARE(store.count(), 0);
    QVERIFY(!store.contains(hex("01 41")));
}

void tst_MemoryFrontend::typedAccess()
{
    MemoryFrontend store(&metaSpec);
    const QByteArray classKey = hex("01 41");
    auto *ref = store.typedValue<value_ObjectRef>(classKey, true);
    QVERIFY(ref);
    QCOMPARE(store.typedValue<value_ObjectRef>(classKey, false), ref);
    // The type is checked against an entry that exists. 01 42 is absent, so this gives null, while
    // the same request for the stored object-ref throws.
    QCOMPARE(store.typedValue<value_TextLine>(hex("01 42"), false), nullptr);
    QCOMPARE(outcome([&] { store.typedValue<value_TextLine>(classKey, false); }),
             QStringLiteral("FrontendException: invalid value type requested"));
    QCOMPARE(store.typedValueAt<value_ObjectRef>(0), ref);
    QCOMPARE(outcome([&] { store.typedValueAt<value_TextLine>(0); }),
             QStringLiteral("FrontendException: invalid value type requested"));
    // Rank 1 is one past the single entry. Here typedValueAt throws, where typedValue without
    // creation gives null for an absent key.
    QCOMPARE(outcome([&] { store.typedValueAt<value_ObjectRef>(1); }),
             QStringLiteral("FrontendException: invalid value type requested"));
}

// lowerBound gives the rank of the first key not less than its argument, upperBound that of the
// first key greater. Where no such key exists both give the count, which is 0 for an empty store.
void tst_MemoryFrontend::boundsAndRanks()
{
    MemoryFrontend store(&metaSpec);
    QCOMPARE(store.lowerBound(hex("01")), 0);
    QCOMPARE(store.upperBound(hex("01")), 0);
    QCOMPARE(store.prefixEnd(hex("01")), 0);
    QCOMPARE(store.prefixEnd(QByteArray()), 0);

    // Inserted out of order; stored in unsigned byte order, a prefix first.
    for (const char *key : {"0b 00 00 00 02", "01 c3 a9", "01 41 00", "01 41", "01 7a"})
        store.value(hex(key), true);
    // c3 has to sort after 7a; compared as signed characters it would be negative and come before
    // 41.
    QCOMPARE(keysOf(store), (QStringList{"01 41", "01 41 00", "01 7a", "01 c3 a9", "0b 00 00 00 02"}));
    QCOMPARE(store.lowerBound(hex("01 41")), 0);
    QCOMPARE(store.upperBound(hex("01 41")), 1);
    // 01 42 is not stored. 01 41 and 01 41 00 are less, so the first key not below it is 01 7a at
    // rank 2.
    QCOMPARE(store.lowerBound(hex("01 42")), 2);
    QCOMPARE(store.upperBound(hex("ff")), 5);
    QCOMPARE(store.keyAt(store.count()), QByteArray());
    QCOMPARE(store.keyAt(-1), QByteArray());
    QCOMPARE(store.valueAt(-1), nullptr);
    QCOMPARE(store.valueAt(5), nullptr);
    QCOMPARE(store.valueAt(2), store.value(hex("01 7a"), false));
}

// The keys that prefixEnd stores sort as 01 41, 01 ff, 01 ff 41 and then the three 0b keys, at
// ranks 0 to 5. "end" is the rank just past the last key with the prefix.
void tst_MemoryFrontend::prefixEnd_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<int>("end");

    QTest::newRow("empty prefix") << QByteArray() << 6;
    QTest::newRow("person classes") << hex("01") << 3;
    // ff cannot be raised by one, so the bound after 01 ff is 02, and the first key not below 02
    // is 0b 00 00 00 00 at rank 3.
    QTest::newRow("ends in ff") << hex("01 ff") << 3;
    // No byte string bounds the keys starting with ff ff from above, so the end is the count.
    QTest::newRow("only ff") << hex("ff ff") << 6;
    QTest::newRow("one book") << hex("0b 00 00 00 01") << 5;
    QTest::newRow("beyond everything") << hex("0c") << 6;
}

void tst_MemoryFrontend::prefixEnd()
{
    QFETCH(QByteArray, prefix);
    QFETCH(int, end);
    MemoryFrontend store(&metaSpec);
    for (const char *key : {"01 41", "01 ff 41", "01 ff", "0b 00 00 00 00", "0b 00 00 00 01", "0b 00 00 00 02"})
        store.value(hex(key), true);
    QCOMPARE(store.prefixEnd(prefix), end);
    if (prefix == hex("01 ff"))
        QCOMPARE(store.prefixEnd(prefix), store.lowerBound(hex("02")));

    // The walk over the prefix meets exactly the entries of those ranks, and
    // the keys a visitor keeps stay as they were given, in arrays of their size.
    int expected = store.lowerBound(prefix);
    QList<QByteArray> kept;
    store.forEachWithPrefix(prefix, [&](int rank, const QByteArray &key, spec::Value *value) {
        QVERIFY2(rank == expected && key == store.keyAt(rank) && value == store.valueAt(rank),
                 qPrintable(QStringLiteral("visited rank %1 where %2 was due").arg(rank).arg(expected)));
        // Copying a QByteArray shares its buffer, so a kept key brings along any spare room the
        // visited array had. The capacity check below looks for that.
        kept << key;
        ++expected;
    });
    // expected started at lowerBound(prefix) and rose once per visit, so reaching end shows that
    // nothing was left out at the tail.
    QCOMPARE(expected, end);
    for (int index = 0; index < kept.size(); ++index) {
        QCOMPARE(kept.at(index), store.keyAt(store.lowerBound(prefix) + index));
        // Tree items keep their keys for as long as the directory is open.
        QVERIFY2(kept.at(index).capacity() == kept.at(index).size(),
                 qPrintable(QStringLiteral("kept key %1 holds room for %2 bytes")
                                .arg(index).arg(kept.at(index).capacity())));
    }
}

// A move changes the key and leaves the object alone: the pointer and its id 9 survive, so holders
// of ref can go on using it.
void tst_MemoryFrontend::moveValue()
{
    MemoryFrontend store(&metaSpec);
    auto *ref = store.typedValue<value_ObjectRef>(hex("01 41"), true);
    ref->id = 9;
    store.value(hex("01 43"), true);

    store.moveValue(hex("01 41"), hex("01 42"));
    QCOMPARE(store.value(hex("01 42"), false), ref);
    QVERIFY(!store.contains(hex("01 41")));
    QCOMPARE(ref->id, 9u);

    // Moving a value onto its own key counts as an occupied target and is refused, not treated as
    // a move that does nothing.
    QCOMPARE(outcome([&] { store.moveValue(hex("01 42"), hex("01 42")); }),
             QStringLiteral("FrontendException: cannot move value: key already exists"));
    QCOMPARE(outcome([&] { store.moveValue(hex("01 42"), hex("01 43")); }),
             QStringLiteral("FrontendException: cannot move value: key already exists"));
    // A missing source is reported before an occupied target.
    QCOMPARE(outcome([&] { store.moveValue(hex("01 41"), hex("01 43")); }),
             QStringLiteral("FrontendException: cannot move value: no such value"));
    QCOMPARE(keysOf(store), (QStringList{"01 42", "01 43"}));
    QCOMPARE(store.value(hex("01 42"), false), ref);

    // The new key is not checked against the schema.
    store.moveValue(hex("01 42"), hex("ff"));
    QCOMPARE(store.value(hex("ff"), false), ref);
}

// Absent keys are accepted by removeValue and commit without effect. 01 is a prefix of the stored
// key but not a stored key itself, so 01 41 stays.
void tst_MemoryFrontend::removeValue()
{
    MemoryFrontend store(&metaSpec);
    store.value(hex("01 41"), true);
    store.removeValue(hex("01 42"));
    store.removeValue(hex("01"));
    store.commit(hex("01 42"));
    QCOMPARE(store.count(), 1);
    store.removeValue(hex("01 41"));
    QCOMPARE(store.count(), 0);
}

void tst_MemoryFrontend::removePrefix_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QStringList>("remaining");

    // Matching goes by leading key bytes alone: the 0c key also carries the number 1 after its
    // type byte, yet it stays.
    QTest::newRow("one book") << hex("0b 00 00 00 01")
                              << QStringList{"01 41", "0b 00 00 00 00", "0b 00 00 00 02", "0c 00 00 00 01 00 00 00 01"};
    QTest::newRow("all persons") << hex("01")
                                 << QStringList{"0b 00 00 00 00", "0b 00 00 00 01", "0b 00 00 00 02", "0c 00 00 00 01 00 00 00 01"};
    QTest::newRow("everything") << QByteArray() << QStringList();
    QTest::newRow("nothing matches") << hex("05") << QStringList{"01 41", "0b 00 00 00 00", "0b 00 00 00 01", "0b 00 00 00 02", "0c 00 00 00 01 00 00 00 01"};
}

void tst_MemoryFrontend::removePrefix()
{
    QFETCH(QByteArray, prefix);
    QFETCH(QStringList, remaining);
    MemoryFrontend store(&metaSpec);
    for (const char *key : {"01 41", "0b 00 00 00 00", "0b 00 00 00 01", "0b 00 00 00 02", "0c 00 00 00 01 00 00 00 01"})
        store.value(hex(key), true);
    // This takes id 1 before anything is removed, so the 2 below shows that the counter outlives
    // even the removal of every entry.
    store.acquireId(&declType_ObjectId);
    store.removePrefix(prefix);
    QCOMPARE(keysOf(store), remaining);
    // Ids are never handed back.
    QCOMPARE(store.acquireId(&declType_ObjectId), quint64(2));
}

void tst_MemoryFrontend::acquireId()
{
    MemoryFrontend store(&metaSpec);
    QCOMPARE(store.acquireId(&declType_ObjectId), quint64(1));
    auto *second = store.typedValue<value_ObjectRef>(hex("01 41"), true);
    second->id = quint32(store.acquireId(&declType_ObjectId));
    QCOMPARE(second->id, 2u);
    store.removeValue(hex("01 41"));
    QCOMPARE(store.acquireId(&declType_ObjectId), quint64(3));

    // language-id is no dynamic id, second-id names a slot without a counter, and null names no
    // type. The 4 that follows shows that refused calls use up no number.
    for (const spec::DeclType *type : {&declType_LanguageId, &secondSlotType, static_cast<const spec::DeclType *>(nullptr)})
        QCOMPARE(outcome([&] { store.acquireId(type); }), QStringLiteral("FrontendException: type is not used as dynamic id"));
    QCOMPARE(store.acquireId(&declType_ObjectId), quint64(4));
}

void tst_MemoryFrontend::acquireIdOverflow()
{
    MemoryFrontend store(&metaSpec);
    for (quint64 expected = 1; expected <= 255; ++expected)
        QCOMPARE(store.acquireId(&tinyIdType), expected);
    // The second attempt shows that a refusal neither wraps the counter nor moves it on; it stays
    // at 255, the largest number one byte holds.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QCOMPARE(outcome([&] { store.acquireId(&tinyIdType); }),
                 QStringLiteral("FrontendException: cannot acquire id: id too big for datatype"));
    }
    const QByteArray dump = capture([&](FILE *out) { store.dumpTo(out); });
    // The dump labels the counter with the schema's type for the slot, hence object-id although
    // tinyIdType drew the ids.
    QVERIFY2(dump.endsWith("    object-id: 255\n"), dump.constData());
}

void tst_MemoryFrontend::dumpEmpty()
{
    MemoryFrontend store(&metaSpec);
    QCOMPARE(capture([&](FILE *out) { store.dumpTo(out); }),
             QByteArray("MemoryFrontend dump\n  store: 0\n  dynamic ids: 1\n    object-id: 0\n"));
}

void tst_MemoryFrontend::dumpEntries()
{
    MemoryFrontend store(&metaSpec);
    store.typedValue<value_ObjectRef>(hex("01 41 62"), true)->id = 5;
    store.typedValue<value_TextMultiline>(hex("0e 00 00 00 01 00 00 00 02 01"), true)->text = QStringList{"one", "two"};
    store.typedValue<value_PersonSex>(hex("02 00 00 00 05 03 01"), true);
    // content is written to again after further values have been created, so a value's address
    // must stay the same while the store grows.
    auto *content = store.typedValue<value_TextAnnotated>(hex("0d 00 00 00 01"), true);
    Annotation note;
    note.pbegin = 1;
    note.wbegin = 2;
    note.pend = 1;
    note.wend = 3;
    // Punctuation counts from 0 (unset, include, exclude), so 2 prints as exclude. The annotation
    // type counts from 1 with 0 as null, so 3 prints as person-ref.
    note.punc = 2;
    note.type = 3;
    note.id = 2;
    content->comments << note;
    content->text << QStringLiteral("Ä");
    store.typedValue<value_ObjectRef>(hex("01 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51"), true)->id = 3;
    store.typedValue<value_TextLine>(hex("02 00 00 00 05 02 01"), true)->text = QStringLiteral("Abc");
    store.acquireId(&declType_ObjectId);

    QByteArray expected = "MemoryFrontend dump\n  store: 6\n";
    // The 18-byte key fills one line of 16 bytes and runs on at offset 10 hex. It comes before 01
    // 41 62, though created later, because 42 is less than 62.
    expected += hexLine("    ", "00000000", "01 41 42 43 44 45 46 47  48 49 4a 4b 4c 4d 4e 4f ", 16, ".ABCDEFGHIJKLMNO");
    expected += hexLine("    ", "00000010", "50 51 ", 2, "PQ");
    expected += "    object-ref[0]\n      id[0] = 3\n\n";
    expected += hexLine("    ", "00000000", "01 41 62 ", 3, ".Ab");
    expected += "    object-ref[0]\n      id[0] = 5\n\n";
    expected += hexLine("    ", "00000000", "02 00 00 00 05 02 01 ", 7, ".......");
    expected += "    text-line[0]\n      text[0] = 'Abc'\n\n";
    expected += hexLine("    ", "00000000", "02 00 00 00 05 03 01 ", 7, ".......");
    expected += "    person-sex[0]\n      sex[0] = (null)\n\n";
    expected += hexLine("    ", "00000000", "0d 00 00 00 01 ", 5, ".....");
    expected += "    text-annotated[0]\n"
                "      comments[0]\n"
                "        pbegin[0] = 1\n"
                "        wbegin[0] = 2\n"
                "        pend[0] = 1\n"
                "        wend[0] = 3\n"
                "        punc[0] = exclude\n"
                "        type[0] = person-ref\n"
                "        id[0] = 2\n"
                "      text[0] = '\xc3\x84'\n\n";
    expected += hexLine("    ", "00000000", "0e 00 00 00 01 00 00 00  02 01 ", 10, "..........");
    expected += "    text-multiline[0]\n      text[0] = 'one'\n      text[1] = 'two'\n\n";
    expected += "  dynamic ids: 1\n    object-id: 1\n";
    QCOMPARE(capture([&](FILE *out) { store.dumpTo(out); }), expected);

    // Out-of-range enum numbers and an unset punctuation.
    store.typedValue<value_PersonSex>(hex("02 00 00 00 05 03 01"), false)->sex = 3;
    content->comments[0].punc = 0;
    content->comments[0].type = 0;
    const QByteArray changed = capture([&](FILE *out) { store.dumpTo(out); });
    QVERIFY2(changed.contains("      sex[0] = (out of range)\n"), changed.constData());
    QVERIFY2(changed.contains("        punc[0] = unset\n"), changed.constData());
    QVERIFY2(changed.contains("        type[0] = (null)\n"), changed.constData());
    // Punctuation numbers run from 0 to 2, so 3 is the first out of range; for sex the valid
    // numbers are 1 and 2.
    content->comments[0].punc = 3;
    QVERIFY(capture([&](FILE *out) { store.dumpTo(out); }).contains("        punc[0] = (out of range)\n"));
}

// Each value holds a copy of one text; once the store ends, nothing but the
// test may hold it, so a value not destroyed shows as a text still shared.
void tst_MemoryFrontend::endDestroysEveryValue()
{
    QStringList texts;
    {
        MemoryFrontend store(&metaSpec);
        // 300 entries make the object id use two bytes: i = 299 gives 01 2b.
        for (int i = 0; i < 300; ++i) {
            // The text is built at run time and so has a counted buffer; a bare QStringLiteral
            // would not report itself as detached.
            texts << QString::number(i) + QStringLiteral(" entries");
            const QByteArray key = hex("02 00 00") + char(i >> 8) + char(i & 0xff) + hex("02 01");
            store.typedValue<value_TextLine>(key, true)->text = texts.back();
        }
        // Shows that the values share the buffers while the store lives. Without this, the check
        // after the block could pass with nothing ever shared.
        QVERIFY2(!texts.front().isDetached(), "the store holds no copy of the text");
    }
    for (const QString &text : qAsConst(texts))
        QVERIFY2(text.isDetached(), qPrintable(QStringLiteral("the value of \"%1\" outlived its store").arg(text)));
}

QTEST_APPLESS_MAIN(tst_MemoryFrontend)
#include "tst_memoryfrontend.moc"
