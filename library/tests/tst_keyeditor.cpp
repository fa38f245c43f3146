/*
 * Tests a key editor that builds, reads, edits and prints binary keys against the schema in
 * spec::v1_0. Keys appear as hex in field order: a key-type byte, then integers with the high byte
 * first, and a string, where there is one, running to the end of the key. Most tests are table
 * driven, and the expected column holds either the resulting bytes or values or the failure.
 * Failures are compared as text: outcome() runs a lambda and gives "ok" or the exception's class
 * and message, so one comparison can cover both cases. The tests build their own keys, share no
 * state and need no order among themselves.
 */
#include "keyeditor.h"
#include "spec_v1_0.h"
#include "testsupport.h"

#include <QtTest>


using namespace spec::v1_0;

// Lets the tables of fieldSetters and setFromText hold declaration pointers: QtTest passes column
// values through the metatype system, so the pointer type must be declared to it at global scope,
// before the first addColumn that names it.
Q_DECLARE_METATYPE(const spec::KeyDecl *)

using namespace testsupport;

namespace {

// The declaration is found from the bytes, so the key has a fixed field count of 0, unlike one
// built from a KeyDecl. Callers pass bytes that end on a field boundary.
KeyEditor fromHex(const char *text) { return KeyEditor(&metaSpec, hex(text)); }

} // namespace

// QtTest finds the tests through these private slots. A table slot must carry the name of its test
// with _data added; otherwise the QFETCH calls of the test find no table. A slot without such a
// partner runs once.
class tst_KeyEditor : public QObject
{
    Q_OBJECT

private slots:
    void pasteFromBytes_data();
    void pasteFromBytes();
    void pasteOverExistingKey();
    void namesComeBackAsSet_data();
    void namesComeBackAsSet();
    void pasteNeedsSchema();
    void emptyPasteCountsOnlyHeldFields_data();
    void emptyPasteCountsOnlyHeldFields();
    void failedPasteLeavesKeyAsItWas_data();
    void failedPasteLeavesKeyAsItWas();

    void cut_data();
    void cut();
    void truncate_data();
    void truncate();
    void setDecl();

    void fieldSetters_data();
    void fieldSetters();
    void byteLevel_data();
    void byteLevel();
    void getters();

    void fieldText_data();
    void fieldText();
    void setFromText_data();
    void setFromText();

    void validity_data();
    void validity();
    void valueType();

    void dump();
    void printValueAt_data();
    void printValueAt();

    void typedAccess_data();
    void typedAccess();
    void enumConversions_data();
    void enumConversions();
};

// setCount counts the fields that the bytes cover, key-type included: 02 | 00 00 00 07 | 03 | 02
// has four, 02 | 00 00 00 07 has two. A prefix is accepted if it ends between two fields. Rows
// that fail expect no declaration and a count of 0, because the key was null before.
void tst_KeyEditor::pasteFromBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<int>("setCount");

    QTest::newRow("complete person-object") << hex("02 00 00 00 07 03 02") << "ok" << "person-object" << 4;
    QTest::newRow("prefix on field boundary") << hex("02 00 00 00 07") << "ok" << "person-object" << 2;
    QTest::newRow("key-type only") << hex("01") << "ok" << "person-class" << 1;
    QTest::newRow("class with name") << hex("01 41") << "ok" << "person-class" << 2;
    QTest::newRow("letter key") << hex("0c 00 00 00 03 00 00 00 0c") << "ok" << "text-letter" << 3;
    QTest::newRow("comment key") << hex("0e 00 00 00 01 00 00 00 02 01") << "ok" << "text-comment" << 4;
    QTest::newRow("empty gives null key") << QByteArray() << "ok" << "" << 0;
    // Two of the four id bytes are there, so the data counts as corrupted. A byte left over behind
    // the last field, as in the next row, is reported as no such key instead.
    QTest::newRow("ends inside a field") << hex("02 00 00") << "KeyException: cannot paste key: corrupted data" << "" << 0;
    QTest::newRow("trailing byte") << hex("02 00 00 00 07 03 02 09") << "KeyException: cannot paste key: no such key" << "" << 0;
    // 0 lies just below person-class, and 19 just above 0x12, the key-type of keyDecl_IntroObject.
    QTest::newRow("key-type 0") << hex("00") << "KeyException: cannot paste key: no such key" << "" << 0;
    QTest::newRow("key-type 19") << hex("13") << "KeyException: cannot paste key: no such key" << "" << 0;
}

void tst_KeyEditor::pasteFromBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, result);
    QFETCH(QString, declaration);
    QFETCH(int, setCount);

    KeyEditor key(&metaSpec, QByteArray());
    QCOMPARE(outcome([&] { key.setBytes(bytes); }), result);
    QCOMPARE(key.typeName(), declaration.isEmpty() ? QString() : declaration);
    QCOMPARE(int(key.setFieldCount()), setCount);
    // Reading from bytes leaves the fixed count at 0 even though the key-type is constant in the
    // declaration. It holds for the failing rows as well.
    QCOMPARE(key.fixedFieldCount(), 0u);
    // A null key is left out because cut() throws on it, even for a count of 0.
    if (result == QLatin1String("ok") && !key.isNull()) {
        QCOMPARE(key.bytes(), bytes);
        // A key read from bytes holds exactly its set fields.
        QCOMPARE(key.cut(0, key.setFieldCount()), bytes);
    }
}

// U+FEFF doubles as the byte order mark, which a UTF-8 decoder may swallow at the start of its
// input. As part of a name it must survive the way into the key's bytes and back.
void tst_KeyEditor::namesComeBackAsSet_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("ASCII") << QStringLiteral("Ann");
    QTest::newRow("umlaut") << QString::fromUtf8("Öttinger");
    QTest::newRow("zero-width no-break space first") << QChar(0xFEFF) + QStringLiteral("Ann");
    // With two in front, losing just one of them shows as well.
    QTest::newRow("two of them first") << QString(2, QChar(0xFEFF)) + QStringLiteral("Ann");
    QTest::newRow("one inside") << QStringLiteral("A") + QChar(0xFEFF) + QStringLiteral("nn");
}

void tst_KeyEditor::namesComeBackAsSet()
{
    QFETCH(QString, name);
    KeyEditor key = fromHex("01");
    key.setString(1, name);
    QCOMPARE(key.getString(1), name);
}

// The blocks share one key variable. All of them load it anew except the setBytes(QByteArray())
// step, which empties the key left by the first block.
void tst_KeyEditor::pasteOverExistingKey()
{
    // A shorter key over a longer one: nothing of the old key survives.
    KeyEditor key = fromHex("02 00 00 00 07 03 02");
    key.assign(hex("01 41"));
    QCOMPARE(hexOf(key.bytes()), QStringLiteral("01 41"));
    QCOMPARE(key.size(), 2);
    QCOMPARE(key.decl(), &keyDecl_PersonClass);
    // Field 1 was the four-byte id under the old declaration, so reading a name from it works only
    // if the declaration changed along with the bytes.
    QCOMPARE(key.getString(1), QStringLiteral("A"));

    // Empty bytes at field 0 encode the null key.
    key.setBytes(QByteArray());
    QVERIFY(key.isNull());
    QCOMPARE(key.size(), 0);

    // A paste at a later field overwrites just the pasted fields.
    key = fromHex("02 00 00 00 07 03 02");
    // The id occupies bytes 1 to 4, and exactly these are replaced; 03 02 behind them stay and
    // still count as set.
    key.paste(1, hex("00 00 00 09"));
    QCOMPARE(hexOf(key.bytes()), QStringLiteral("02 00 00 00 09 03 02"));
    QCOMPARE(key.setFieldCount(), 4u);

    // A flex-string pasted at its field ends the key there.
    key = fromHex("05 02 41 42 43");
    // The name 41 42 43 gives way to the single byte 5a, and the key shrinks from five bytes to
    // three.
    key.paste(2, QByteArray("Z"));
    QCOMPARE(hexOf(key.bytes()), QStringLiteral("05 02 5a"));

    // append adds the following fields.
    key = fromHex("02 00 00 00 07");
    // Two fields are set, so the appended bytes start at field 2: 03 becomes the property and 02
    // the language.
    key.append(hex("03 02"));
    QCOMPARE(hexOf(key.bytes()), QStringLiteral("02 00 00 00 07 03 02"));
    QCOMPARE(key.setFieldCount(), 4u);

    // person-object has fields 0 to 3, so 4 is the first that does not exist.
    key = fromHex("02 00 00 00 07 03 02");
    QCOMPARE(outcome([&] { key.paste(4, hex("01")); }), QStringLiteral("KeyException: cannot paste key: no such field"));
    // A null key has neither a declaration nor a key-type byte to infer field 1 from, hence a
    // message of its own.
    KeyEditor null(&metaSpec, QByteArray());
    QCOMPARE(outcome([&] { null.paste(1, hex("01")); }),
             QStringLiteral("KeyException: cannot paste key: no such (inferrable) field"));
}

// The meta spec is what bytes are matched against. Without one even empty bytes are refused, and a
// key built from a declaration alone cannot take 01 41 although these bytes fit that very
// declaration.
void tst_KeyEditor::pasteNeedsSchema()
{
    QCOMPARE(outcome([] { KeyEditor(nullptr, QByteArray()); }),
             QStringLiteral("KeyException: cannot paste key without a valid meta spec"));
    KeyEditor fromDecl(&keyDecl_PersonClass);
    QCOMPARE(outcome([&] { fromDecl.setBytes(hex("01 41")); }),
             QStringLiteral("KeyException: cannot paste key without a valid meta spec"));
    // The cast selects the constructor that takes a declaration. A null declaration makes a null
    // key and raises nothing.
    KeyEditor nullDecl(static_cast<const spec::KeyDecl *>(nullptr));
    QVERIFY(nullDecl.isNull());
    QCOMPARE(nullDecl.size(), 0);
}

namespace {

// Returns an empty text iff every read of the set fields works: the dump,
// validity, text forms and the bytes of all set fields; otherwise the failure.
QString readSetFields(const KeyEditor &key)
{
    // Only the first failure is kept. The later reads still run, but they cannot replace it.
    QString failure;
    auto check = [&](const char *what, const std::function<void()> &read) {
        const QString result = outcome(read);
        if (failure.isEmpty() && result != QLatin1String("ok"))
            failure = QLatin1String(what) + QStringLiteral(": ") + result;
    };
    // The printed text is dropped here; what counts is whether dumpTo() gets through without
    // throwing.
    check("dump", [&] { capture([&](FILE *out) { key.dumpTo(out, QString()); }); });
    check("isValid", [&] { key.isValid(true); });
    check("hasNullEnum", [&] { key.hasNullEnum(); });
    check("valueType", [&] { key.valueType(); });
    // cut() refuses a null key even for zero fields, which would look like a failure here.
    if (!key.isNull())
        check("cut", [&] { key.cut(0, key.setFieldCount()); });
    // The bound is the key's own set count, so a count too high for the bytes leads to a read of a
    // field that is not there.
    for (unsigned i = 0; i < key.setFieldCount(); ++i)
        check("fieldText", [&] { key.fieldText(i, true); });
    return failure;
}

} // namespace

// Empty bytes pasted past the set fields must not count fields the key's
// bytes do not hold: every read of a set field would fail.
void tst_KeyEditor::emptyPasteCountsOnlyHeldFields_data()
{
    QTest::addColumn<QByteArray>("key");
    // True when the key is first switched back to its constant fields, keeping
    // its bytes: then the bytes hold more fields than the set count says.
    QTest::addColumn<bool>("keepOnlyConstant");
    QTest::addColumn<uint>("field");
    // The count expected after the paste. The bytes have to stay the same in every row.
    QTest::addColumn<uint>("setCount");

    // Fields 0 and 1 are held, field 2 has no byte. Counting up to the paste position would give
    // 3; the right count stays 2.
    QTest::newRow("one field past a prefix") << hex("02 00 00 00 07") << false << 3u << 2u;
    QTest::newRow("past the key-type only") << hex("0c") << false << 2u << 1u;
    QTest::newRow("at the set count") << hex("02 00 00 00 07") << false << 2u << 2u;
    // An empty paste does not shorten a key: all four fields stay set although the paste names
    // field 1.
    QTest::newRow("below the set count") << hex("02 00 00 00 07 03 02") << false << 1u << 4u;
    // Field 2 is the name, which could be empty, but the type byte in front of it is missing, so
    // neither is counted.
    QTest::newRow("past a class key-type") << hex("05") << false << 2u << 1u;
    // The count starts at 1 while all seven bytes are there. The paste at field 3 counts the
    // fields in front of it, key-type, id and property, and gives 3. The language byte stays in
    // the key uncounted.
    QTest::newRow("bytes hold the fields") << hex("02 00 00 00 07 03 02") << true << 3u << 3u;
    // Five bytes hold the key-type and one four-byte field, so two of the three fields before the
    // paste position are counted.
    QTest::newRow("bytes hold some of them") << hex("0e 00 00 00 01") << true << 3u << 2u;
}

void tst_KeyEditor::emptyPasteCountsOnlyHeldFields()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, keepOnlyConstant);
    QFETCH(uint, field);
    QFETCH(uint, setCount);

    KeyEditor k(&metaSpec, key);
    if (keepOnlyConstant) {
        // Setting the key's own declaration with true keeps the bytes and resets the set count to
        // the constant key-type. The check behind it makes sure that the row really starts in this
        // state, without which it would prove nothing.
        k.setDecl(k.decl(), true);
        QVERIFY2(k.setFieldCount() == 1 && k.bytes() == key, "the fixture did not keep the bytes uncounted");
    }
    const QByteArray before = k.bytes();
    QCOMPARE(outcome([&] { k.paste(field, QByteArray()); }), QStringLiteral("ok"));
    QCOMPARE(k.setFieldCount(), setCount);
    QVERIFY2(k.bytes() == before, qPrintable("empty bytes changed the key to " + hexOf(k.bytes())));
    // The count alone could agree with the table and still not fit the bytes, so each field it
    // claims is read as well.
    const QString failure = readSetFields(k);
    QVERIFY2(failure.isEmpty(), qPrintable("a set field cannot be read: " + failure));
}

// A paste that throws must leave the key exactly as it was, not half a key.
void tst_KeyEditor::failedPasteLeavesKeyAsItWas_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<uint>("field");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("result");

    // The whole-key rows paste bytes of another key-type over a letter key, so a declaration
    // switched before the bytes were checked would show afterwards.
    const QByteArray letter = hex("0c 00 00 00 03 00 00 00 0c");
    const QByteArray person = hex("02 00 00 00 07 03 02");
    const QString corrupted = QStringLiteral("KeyException: cannot paste key: corrupted data");
    const QString noKey = QStringLiteral("KeyException: cannot paste key: no such key");
    QTest::newRow("whole key ends inside a field") << letter << 0u << hex("02 00 00") << corrupted;
    QTest::newRow("whole key with trailing byte") << letter << 0u << hex("02 00 00 00 07 03 02 09") << noKey;
    QTest::newRow("whole key of type 0") << letter << 0u << hex("00") << noKey;
    QTest::newRow("whole key over a null key") << QByteArray() << 0u << hex("13 00") << noKey;
    QTest::newRow("field ends inside") << person << 1u << hex("00 00") << corrupted;
    // 01 fits the language field and 05 finds no field left. The part that fits must not stay in
    // the key either.
    QTest::newRow("fields past the last") << person << 3u << hex("01 05") << noKey;
    // 03 and 02 would complete the key, but the 01 behind them is one byte too many. Field 2
    // equals the set count, so this paste appends.
    QTest::newRow("append ends inside") << hex("02 00 00 00 07") << 2u << hex("03 02 01") << noKey;
    // Field 2 of a letter key is four bytes wide and gets two. The two fields already set must
    // remain as they were.
    QTest::newRow("append into a short letter") << hex("0c 00 00 00 03") << 2u << hex("00 00") << corrupted;
}

void tst_KeyEditor::failedPasteLeavesKeyAsItWas()
{
    QFETCH(QByteArray, key);
    QFETCH(uint, field);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, result);

    KeyEditor k(&metaSpec, key);
    // Taken before the paste, as the comparisons below need a state that the paste on k cannot
    // touch.
    const KeyEditor before = k;
    QCOMPARE(outcome([&] { k.paste(field, bytes); }), result);
    QVERIFY2(k.bytes() == before.bytes(), qPrintable("the failed paste left the bytes " + hexOf(k.bytes())));
    // Unchanged bytes are not enough: a declaration or a count updated before the failure would
    // make the key read its old bytes wrongly.
    QCOMPARE(k.decl(), before.decl());
    QCOMPARE(k.setFieldCount(), before.setFieldCount());
    QCOMPARE(k.fixedFieldCount(), before.fixedFieldCount());
    const QString failure = readSetFields(k);
    QVERIFY2(failure.isEmpty(), qPrintable("a set field cannot be read: " + failure));
}

// A range is a first field and a number of fields, not a last field: on 02 | 00 00 00 07 | 03 |
// 02, field 1 with count 2 gives the id and the property, 00 00 00 07 03.
void tst_KeyEditor::cut_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<uint>("field");
    QTest::addColumn<uint>("count");
    QTest::addColumn<QString>("result");

    const QByteArray person = hex("02 00 00 00 07 03 02");
    QTest::newRow("id and property") << person << 1u << 2u << "00 00 00 07 03";
    QTest::newRow("everything") << person << 0u << 4u << "02 00 00 00 07 03 02";
    QTest::newRow("nothing") << person << 1u << 0u << "";
    QTest::newRow("past the set fields") << person << 1u << 4u << "KeyException: cannot cut key: invalid range";
    // In 32-bit unsigned arithmetic 1 + 0xffffffff is 0, and 0xffffffff + 2 in the next row is 1.
    // Both are below the four set fields, so a check of the plain sum would let them through.
    QTest::newRow("count wraps around") << person << 1u << 0xffffffffu << "KeyException: cannot cut key: invalid range";
    QTest::newRow("field wraps around") << person << 0xffffffffu << 2u << "KeyException: cannot cut key: invalid range";
    // The limit is the number of set fields, two here, not the four fields of the declaration.
    QTest::newRow("prefix key") << hex("02 00 00 00 07") << 0u << 3u << "KeyException: cannot cut key: invalid range";
    QTest::newRow("name") << hex("01 41 62") << 1u << 1u << "41 62";
    // An empty range is fine on a set key, as in the row "nothing", but not on a null key.
    QTest::newRow("null key") << QByteArray() << 0u << 0u << "KeyException: cannot cut key: key is null";
}

void tst_KeyEditor::cut()
{
    QFETCH(QByteArray, key);
    QFETCH(uint, field);
    QFETCH(uint, count);
    QFETCH(QString, result);
    KeyEditor k(&metaSpec, key);
    QByteArray bytes;
    const QString failure = outcome([&] { bytes = k.cut(field, count); });
    // One result column serves both cases: the cut bytes as hex on success, the message on
    // failure.
    QCOMPARE(failure == QLatin1String("ok") ? hexOf(bytes) : failure, result);
}

// fromDecl chooses how the same seven bytes come about, set on a declaration or read from bytes.
// field is the first field to go, and so also the number of fields that stay.
void tst_KeyEditor::truncate_data()
{
    QTest::addColumn<bool>("fromDecl");
    QTest::addColumn<uint>("field");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("bytesAfter");
    QTest::addColumn<uint>("setAfter");

    QTest::newRow("object id kept") << true << 2u << "ok" << "02 00 00 00 07" << 2u;
    // The key-type cannot be cut off, whether the key counts it as fixed, as here, or has a fixed
    // count of 0, as in the next row.
    QTest::newRow("built: key-type byte") << true << 0u << "KeyException: cannot truncate fixed field" << "02 00 00 00 07 03 02" << 4u;
    QTest::newRow("read: key-type byte") << false << 0u << "KeyException: cannot truncate fixed field" << "02 00 00 00 07 03 02" << 4u;
    QTest::newRow("read: to key-type") << false << 1u << "ok" << "02" << 1u;
    // Field 4 would leave all four fields in place, but it has to name an existing field, so the
    // call fails and is not a silent no-op.
    QTest::newRow("no such field") << true << 4u << "KeyException: cannot truncate: no such field" << "02 00 00 00 07 03 02" << 4u;
}

void tst_KeyEditor::truncate()
{
    QFETCH(bool, fromDecl);
    QFETCH(uint, field);
    QFETCH(QString, result);
    QFETCH(QString, bytesAfter);
    QFETCH(uint, setAfter);

    KeyEditor key = fromHex("02 00 00 00 07 03 02");
    // Builds the bytes of the key read above: id 7, property 3 and language 2 behind the constant
    // 02. Both kinds of row can therefore expect the same bytes.
    if (fromDecl) {
        key = KeyEditor(&keyDecl_PersonObject);
        key.setUInt(1, 7);
        key.setUInt(2, 3);
        key.setUInt(3, 2);
    }
    QCOMPARE(outcome([&] { key.truncate(field); }), result);
    // Also checked after a failure: a refused truncate must change neither the bytes nor the
    // count.
    QCOMPARE(hexOf(key.bytes()), bytesAfter);
    QCOMPARE(key.setFieldCount(), setAfter);

    // Field 0 is the protected key-type in any set key, but a null key has no field at all, so the
    // other message is due.
    KeyEditor null;
    QCOMPARE(outcome([&] { null.truncate(0); }), QStringLiteral("KeyException: cannot truncate: no such field"));
}

// With true and the key's own declaration all bytes stay, though only the constant key-type counts
// as set. Otherwise the key shrinks to the constant bytes of the new declaration.
void tst_KeyEditor::setDecl()
{
    KeyEditor key = fromHex("02 00 00 00 07 03 02");
    key.setDecl(&keyDecl_PersonObject, true);
    QCOMPARE(hexOf(key.bytes()), QStringLiteral("02 00 00 00 07 03 02"));
    QCOMPARE(key.setFieldCount(), 1u);
    QCOMPARE(key.fixedFieldCount(), 1u);

    // The old constant byte 02 does not match 0b, so nothing is kept in spite of the true.
    key.setDecl(&keyDecl_TextBook, true);
    QCOMPARE(hexOf(key.bytes()), QStringLiteral("0b"));

    key = fromHex("02 00 00 00 07 03 02");
    key.setDecl(&keyDecl_IntroObject, false);
    QCOMPARE(hexOf(key.bytes()), QStringLiteral("12"));
    QCOMPARE(key.setFieldCount(), 1u);
    QCOMPARE(key.decl(), &keyDecl_IntroObject);

    // A null declaration is allowed and makes the key null, with no bytes and no set fields.
    key.setDecl(nullptr, false);
    QVERIFY(key.isNull());
    QCOMPARE(key.size(), 0);
    QCOMPARE(key.setFieldCount(), 0u);
}

// operation picks the setter and argument is its value as text. Each row starts with just the
// constant key-type of its declaration, and result shows the bytes with the set count, or the
// failure.
void tst_KeyEditor::fieldSetters_data()
{
    QTest::addColumn<const spec::KeyDecl *>("decl");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<uint>("field");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("result");

    const spec::KeyDecl *person = &keyDecl_PersonObject;
    const spec::KeyDecl *personClass = &keyDecl_PersonClass;
    // The key holds only 02 when field 2 is set. The skipped id becomes 00 00 00 00 and counts as
    // set too, which makes three.
    QTest::newRow("uint zero-fills skipped fields") << person << "uint" << 2u << "3" << "02 00 00 00 00 03 / set 3";
    QTest::newRow("uint null enum") << person << "uint" << 3u << "0" << "02 00 00 00 00 00 00 / set 4";
    QTest::newRow("uint constant") << person << "uint" << 0u << "1" << "KeyException: cannot set uint: field is constant for key";
    // Language has the key values 1 and 2, and 0 for null as in the row before the last, so 3 is
    // the first one out of range.
    QTest::newRow("uint enum range") << person << "uint" << 3u << "3" << "KeyException: cannot set uint: given value out of range (enum)";
    QTest::newRow("uint no field") << person << "uint" << 4u << "1" << "KeyException: cannot set uint: no such field";
    // 4294967301 is 2^32 + 5. The field keeps the low 32 bits, 00 00 00 05. Plain integers are cut
    // to their width without an error, whereas enums are checked against their range.
    QTest::newRow("uint cut to width") << &keyDecl_TextBook << "uint" << 1u << "4294967301" << "0b 00 00 00 05 / set 2";
    // This is the text that setInteger() gives for a wrong type in byteLevel_data(), a plain
    // Exception and not a KeyException like the field checks.
    QTest::newRow("uint on string") << personClass << "uint" << 1u << "1" << "Exception: cannot set integer value on non-integer field";
    // -1 in four bytes is ff ff ff ff. A plain integer field takes negative values; the enum in
    // the next row does not.
    QTest::newRow("sint negative id") << person << "sint" << 1u << "-1" << "02 ff ff ff ff / set 2";
    QTest::newRow("sint negative enum") << person << "sint" << 3u << "-1" << "KeyException: cannot set sint: given value out of range (enum)";
    QTest::newRow("sint constant") << person << "sint" << 0u << "1" << "KeyException: cannot set sint: field is constant for key";
    QTest::newRow("sint no field") << person << "sint" << 9u << "1" << "KeyException: cannot set sint: no such field";
    // Strings are stored as UTF-8, so this one letter takes two bytes.
    QTest::newRow("string name") << personClass << "string" << 1u << "Ö" << "01 c3 96 / set 2";
    QTest::newRow("string enum") << person << "string" << 3u << "de" << "KeyException: cannot set string: given field is an enum (unimplemented yet)";
    QTest::newRow("string on id") << person << "string" << 1u << "7" << "Exception: cannot set string value on non-string field";
    QTest::newRow("string constant") << person << "string" << 0u << "x" << "KeyException: cannot set string: field is constant for key";
    QTest::newRow("string no field") << personClass << "string" << 2u << "x" << "KeyException: cannot set string: no such field";
    QTest::newRow("clear id") << person << "clear" << 1u << "" << "02 00 00 00 00 / set 2";
    // An empty name adds no byte but counts as set, so the key has two set fields in a single
    // byte.
    QTest::newRow("clear name") << personClass << "clear" << 1u << "" << "01 / set 2";
    // clearField() words its refusals like setString(), even for integer fields such as the
    // key-type.
    QTest::newRow("clear constant") << person << "clear" << 0u << "" << "KeyException: cannot set string: field is constant for key";
    QTest::newRow("clear no field") << person << "clear" << 4u << "" << "KeyException: cannot set string: no such field";
}

void tst_KeyEditor::fieldSetters()
{
    QFETCH(const spec::KeyDecl *, decl);
    QFETCH(QString, operation);
    QFETCH(uint, field);
    QFETCH(QString, argument);
    QFETCH(QString, result);

    KeyEditor key(decl);
    const QString failure = outcome([&] {
        if (operation == QLatin1String("uint"))
            key.setUInt(field, argument.toULongLong());
        else if (operation == QLatin1String("sint"))
            key.setSInt(field, argument.toLongLong());
        else if (operation == QLatin1String("string"))
            key.setString(field, argument);
        else
            key.clearField(field);
    });
    // The count is compared along with the bytes because the bytes can hide a difference: 01 is a
    // class key both without a name and with an empty one set.
    const QString got = failure == QLatin1String("ok")
        ? QStringLiteral("%1 / set %2").arg(hexOf(key.bytes())).arg(key.setFieldCount())
        : failure;
    QCOMPARE(got, result);
}

// These methods take a byte offset and a type instead of a field number. The offset may lie past
// the end, and the key has no declaration. A failing row also shows the bytes left after the
// failure.
void tst_KeyEditor::byteLevel_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<uint>("offset");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("result");

    // The value goes to bytes 5 to 8 of a key one byte long, so bytes 1 to 4 are filled with
    // zeros. 258 is 0x102, stored as 00 00 01 02.
    QTest::newRow("grow then write") << hex("01") << "setInteger" << 5u << "u32" << "258" << "01 00 00 00 00 00 00 01 02";
    // 300 is 0x12c, and one byte keeps the 2c.
    QTest::newRow("cut to one byte") << hex("01") << "setInteger" << 0u << "u8" << "300" << "2c";
    QTest::newRow("u64") << QByteArray() << "setInteger" << 0u << "u64" << "18446744073709551615" << "ff ff ff ff ff ff ff ff";
    // The 01 behind the slash is the point: a wrong type is refused before the key grows.
    QTest::newRow("integer on string grows first") << hex("01") << "setInteger" << 1u << "flex" << "1" << "Exception: cannot set integer value on non-integer field / 01";
    // A string reaches to the end of the key, so writing c3 96 at offset 1 drops all eight bytes
    // that stood there.
    QTest::newRow("string shortens") << hex("01 02 03 04 05 06 07 08 09") << "setStringAt" << 1u << "flex" << "Ö" << "01 c3 96";
    // Offset 3 is two past the end of the key, so two zero bytes fill the gap before 41.
    QTest::newRow("string grows") << hex("01") << "setStringAt" << 3u << "flex" << "A" << "01 00 00 41";
    QTest::newRow("string on integer") << hex("01") << "setStringAt" << 1u << "u8" << "A" << "Exception: cannot set string value on non-string field / 01";
    // What clearing does depends on the type: an integer becomes zeros over its width, a string
    // disappears, and a boolean is refused with the bytes left alone.
    QTest::newRow("clear integer") << hex("01 ff ff") << "clearAt" << 1u << "u16" << "" << "01 00 00";
    QTest::newRow("clear string") << hex("01 41 42") << "clearAt" << 1u << "flex" << "" << "01";
    QTest::newRow("clear boolean") << hex("01 01") << "clearAt" << 1u << "boolean" << "" << "Exception: cannot set clear value for unknown field type / 01 01";
}

void tst_KeyEditor::byteLevel()
{
    QFETCH(QByteArray, start);
    QFETCH(QString, operation);
    QFETCH(uint, offset);
    QFETCH(QString, type);
    QFETCH(QString, argument);
    QFETCH(QString, result);

    // Names that are not listed end at the string type, which the table writes as flex.
    const spec::DeclType *t = type == QLatin1String("u8") ? &declType_U8
        : type == QLatin1String("u16")                    ? &declType_U16
        : type == QLatin1String("u32")                    ? &declType_U32
        : type == QLatin1String("u64")                    ? &declType_U64
        : type == QLatin1String("boolean")                ? &declType_Boolean
                                                          : &declType_FlexString;
    // The starting bytes are written one by one into a key without a declaration, each write at
    // the current end growing it by one. They need not form a legal key. The quint8 cast keeps
    // bytes from 0x80 up from turning negative where char is signed.
    KeyEditor work;
    for (int i = 0; i < start.size(); ++i)
        work.setInteger(unsigned(i), &declType_U8, quint8(start[i]));
    const QString failure = outcome([&] {
        if (operation == QLatin1String("setInteger"))
            work.setInteger(offset, t, argument.toULongLong());
        else if (operation == QLatin1String("setStringAt"))
            work.setStringAt(offset, t, argument);
        else
            work.clearAt(offset, t);
    });
    const QString got = failure == QLatin1String("ok") ? hexOf(work.bytes())
                                                       : failure + QStringLiteral(" / ") + hexOf(work.bytes());
    QCOMPARE(got, result);
}

// The static getters read from plain bytes at an offset with a given type. The member functions
// take a field number instead and find offset and type through the key's declaration.
void tst_KeyEditor::getters()
{
    QCOMPARE(KeyEditor::getInteger(hex("02 00 00 00 07"), 1, &declType_ObjectId), quint64(7));
    // Three bytes remain behind offset 1, and the id needs four.
    QCOMPARE(outcome([] { KeyEditor::getInteger(hex("02 00 00 07"), 1, &declType_ObjectId); }),
             QStringLiteral("Exception: cannot get integer value: key too small"));
    QCOMPARE(outcome([] { KeyEditor::getInteger(hex("02 00 00 07"), 1, &declType_FlexString); }),
             QStringLiteral("Exception: cannot get integer value from non-integer field"));
    // The string ends at the first zero byte, so the 42 behind it is not returned.
    QCOMPARE(KeyEditor::getStringAt(hex("01 41 00 42"), 1, &declType_FlexString), QStringLiteral("A"));
    // Offset 1 is exactly the end of the one-byte key and reads as an empty string. Offset 2 lies
    // beyond the end and throws.
    QCOMPARE(KeyEditor::getStringAt(hex("01"), 1, &declType_FlexString), QString());
    QCOMPARE(outcome([] { KeyEditor::getStringAt(hex("01"), 2, &declType_FlexString); }),
             QStringLiteral("Exception: cannot get string value: key too small"));
    QCOMPARE(outcome([] { KeyEditor::getStringAt(hex("01 41"), 1, &declType_U8); }),
             QStringLiteral("Exception: cannot get string value on non-string field"));

    const KeyEditor person = fromHex("02 00 00 00 07 03 02");
    QCOMPARE(person.getUInt(1), quint64(7));
    // For an enum field this is the raw key value, which is one more than the enum value that
    // typedGetEnum() returns.
    QCOMPARE(person.getUInt(3), quint64(2));
    QCOMPARE(outcome([&] { person.getUInt(4); }), QStringLiteral("KeyException: cannot get uint: no such field"));
    QCOMPARE(outcome([&] { person.getSInt(4); }), QStringLiteral("KeyException: cannot get sint: no such field"));
    QCOMPARE(outcome([&] { person.getString(3); }),
             QStringLiteral("KeyException: cannot get string: given field is an enum (unimplemented yet)"));
    QCOMPARE(outcome([&] { person.getString(7); }), QStringLiteral("KeyException: cannot get string: no such field"));
    // The value is not sign-extended: the four bytes that setSInt() writes for -1 read back as
    // 4294967295.
    QCOMPARE(fromHex("02 ff ff ff ff").getSInt(1), qint64(0xffffffff));
    // The declaration has a field 3, so the field check passes, and it is the read past the end of
    // the bytes that fails.
    QCOMPARE(outcome([] { fromHex("02 00 00 00 07").getUInt(3); }),
             QStringLiteral("Exception: cannot get integer value: key too small"));

    QCOMPARE(person.fieldType(2), &declType_PersonPropertyId);
    // The widths of the fields in front add up: 1 for the key-type, 4 for the id and 1 for the
    // property.
    QCOMPARE(person.fragmentOffset(3), 6u);
    QCOMPARE(person.fragmentSize(1), 4u);
    // fieldType() reports a missing field with the text that fragmentOffset() uses.
    QCOMPARE(outcome([&] { person.fieldType(4); }), QStringLiteral("KeyException: cannot get key fragment offset: no such field"));
    QCOMPARE(outcome([&] { person.fragmentOffset(4); }), QStringLiteral("KeyException: cannot get key fragment offset: no such field"));
    QCOMPARE(outcome([&] { person.fragmentSize(4); }), QStringLiteral("KeyException: cannot get key fragment size: no such field"));
    // A string has no width of its own; its size is what remains of the key from its offset on,
    // two bytes here and none in the next check.
    QCOMPARE(fromHex("05 02 41 42").fragmentSize(2), 2u);
    QCOMPARE(fromHex("05 02").fragmentSize(2), 0u);
    QCOMPARE(person.fieldName(3), QStringLiteral("language-id"));
    // A field that does not exist gives a null name and, further down for field 9, a plain false.
    // These two queries do not throw, unlike the getters above.
    QVERIFY(person.fieldName(4).isNull());
    // This key was read from bytes and has a fixed field count of 0, yet its key-type is reported
    // as fixed. The answer thus cannot rest on fixedFieldCount() alone.
    QVERIFY(person.isFixedField(0));
    QVERIFY(!person.isFixedField(1));
    QVERIFY(person.isDynamicIdField(1));
    QVERIFY(!person.isDynamicIdField(2));
    QVERIFY(!person.isDynamicIdField(9));
}

// The two text columns are the results for true and false as second argument. They differ just for
// enum values that have a label; all others read the same both ways.
void tst_KeyEditor::fieldText_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<uint>("field");
    QTest::addColumn<QString>("withLabel");
    QTest::addColumn<QString>("withoutLabel");

    QTest::newRow("language has no label") << hex("02 00 00 00 07 03 01") << 3u << "en" << "en";
    QTest::newRow("property") << hex("02 00 00 00 07 03 01") << 2u << "Sex" << "sex";
    QTest::newRow("object id") << hex("02 00 00 00 07 03 01") << 1u << "7" << "7";
    QTest::newRow("key-type") << hex("02 00 00 00 07 03 01") << 0u << "2" << "2";
    QTest::newRow("misc") << hex("09 07 41") << 1u << "Miscellaneous" << "misc";
    // The key value 7 in the row before is the last of this enum, so 8 is the first out of range.
    // fieldText() describes such a value and does not throw.
    QTest::newRow("out of range") << hex("09 08 41") << 1u << "(out of range)" << "(out of range)";
    QTest::newRow("null") << hex("09 00 41") << 1u << "(null)" << "(null)";
    QTest::newRow("name") << hex("01 41 62") << 1u << "Ab" << "Ab";
    QTest::newRow("not set") << hex("02 00 00 00 07") << 3u << "<null>" << "<null>";
    QTest::newRow("null key") << QByteArray() << 0u << "<null>" << "<null>";
}

void tst_KeyEditor::fieldText()
{
    QFETCH(QByteArray, key);
    QFETCH(uint, field);
    QFETCH(QString, withLabel);
    QFETCH(QString, withoutLabel);
    const KeyEditor k(&metaSpec, key);
    // QCOMPARE takes a null and an empty QString for equal, so a null one is made visible as
    // <null>. The text (null) in round brackets is different: it comes from fieldText() itself and
    // stands for the enum value 0.
    auto shown = [](const QString &s) { return s.isNull() ? QStringLiteral("<null>") : s; };
    QCOMPARE(shown(k.fieldText(field, true)), withLabel);
    QCOMPARE(shown(k.fieldText(field, false)), withoutLabel);
}

// setFromText() is lenient where the setters throw: text unknown to an enum or integer field
// becomes 0, and a constant or missing field leaves the key as it is.
void tst_KeyEditor::setFromText_data()
{
    QTest::addColumn<const spec::KeyDecl *>("decl");
    QTest::addColumn<uint>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");

    const spec::KeyDecl *location = &keyDecl_LocationClass;
    QTest::newRow("enum id") << location << 1u << "region" << "05 02 / set 2";
    QTest::newRow("number") << location << 1u << "1" << "05 01 / set 2";
    // A number goes in without the range check that setUInt() makes on enum fields, so the key can
    // end up invalid.
    QTest::newRow("number beyond enum") << location << 1u << "9" << "05 09 / set 2";
    // Only ids are matched. A label is unknown text and gives the null value 0.
    QTest::newRow("label is no id") << location << 1u << "Region" << "05 00 / set 2";
    // Field 1 is skipped, so its type byte is filled with 00 and counted, which makes three set
    // fields.
    QTest::newRow("name") << location << 2u << "Wien" << "05 00 57 69 65 6e / set 3";
    QTest::newRow("constant untouched") << location << 0u << "7" << "05 / set 1";
    QTest::newRow("no such field") << location << 3u << "7" << "05 / set 1";
    QTest::newRow("plain integer from garbage") << &keyDecl_TextBook << 1u << "x" << "0b 00 00 00 00 / set 2";
}

void tst_KeyEditor::setFromText()
{
    QFETCH(const spec::KeyDecl *, decl);
    QFETCH(uint, field);
    QFETCH(QString, text);
    QFETCH(QString, result);
    KeyEditor key(decl);
    // Called without outcome(), as no row expects an exception.
    key.setFromText(field, text);
    QCOMPARE(QStringLiteral("%1 / set %2").arg(hexOf(key.bytes())).arg(key.setFieldCount()), result);
}

// Valid and complete are separate questions: valid asks whether the enum values present are in
// range, complete whether all fields are there. 02 00 00 00 07 is valid but incomplete, and 02 00
// 00 00 07 03 03 is complete but invalid.
void tst_KeyEditor::validity_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("validAllowingNull");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("completeAndValid");
    QTest::addColumn<bool>("nullEnum");

    QTest::newRow("complete") << hex("02 00 00 00 07 03 02") << true << true << true << true << false;
    // A null enum passes isValid(true) and fails isValid(false). isCompleteAndValid() sides with
    // the tolerant form, so code that cannot use a null enum has to ask hasNullEnum() too.
    QTest::newRow("null language") << hex("02 00 00 00 07 03 00") << false << true << true << true << true;
    QTest::newRow("language out of range") << hex("02 00 00 00 07 03 03") << false << false << true << false << false;
    QTest::newRow("prefix") << hex("02 00 00 00 07") << true << true << false << false << false;
    QTest::newRow("class without name") << hex("01") << true << true << false << false << false;
    // An empty name leaves no byte behind, so in a key read from bytes it cannot be told from a
    // missing one, and the key counts as a prefix.
    QTest::newRow("class with empty name is a prefix") << hex("05 02") << true << true << false << false << false;
    QTest::newRow("null key") << QByteArray() << true << true << false << false << false;
}

void tst_KeyEditor::validity()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, valid);
    QFETCH(bool, validAllowingNull);
    QFETCH(bool, complete);
    QFETCH(bool, completeAndValid);
    QFETCH(bool, nullEnum);
    const KeyEditor k(&metaSpec, key);
    QCOMPARE(k.isValid(false), valid);
    QCOMPARE(k.isValid(true), validAllowingNull);
    QCOMPARE(k.isComplete(), complete);
    QCOMPARE(k.isCompleteAndValid(), completeAndValid);
    QCOMPARE(k.hasNullEnum(), nullEnum);
    // isFull() agrees with isComplete() except on the null key, which is full but not complete.
    // That is why it needs no column.
    QCOMPARE(k.isFull(), key.isEmpty() || complete);
}

// In an object key the property byte decides: 03 leads to the sex type and 02 to text lines. While
// the property is not set there is no value type, and the answer is a null pointer, not an
// exception.
void tst_KeyEditor::valueType()
{
    QCOMPARE(fromHex("02 00 00 00 07 03 02").valueType(), &valueType_PersonSex);
    QCOMPARE(fromHex("02 00 00 00 07 02 02").valueType(), &valueType_TextLine);
    QCOMPARE(fromHex("02 00 00 00 07").valueType(), static_cast<const spec::ValueType *>(nullptr));
    QCOMPARE(fromHex("0d 00 00 00 01").valueType(), &valueType_TextAnnotated);
    QCOMPARE(KeyEditor().valueType(), static_cast<const spec::ValueType *>(nullptr));
    // The loader's empty-name class key still maps to an object reference.
    QCOMPARE(KeyEditor(&keyDecl_PersonClass).valueType(), &valueType_ObjectRef);
}

void tst_KeyEditor::dump()
{
    KeyEditor key(&keyDecl_PersonClass);
    key.setString(1, QStringLiteral("A"));
    // set=2 counts the key-type and the name, fixed=1 the constant key-type that came with the
    // declaration. full-size=1 leaves out the name, which has no fixed width. The comparison is
    // exact, so any change to the dump's layout has to be made here too.
    const QByteArray expected = "Key person-class: set=2 fixed=1 full-fields=2 size=2 full-size=1\n"
                                "  [   0] key_0=1 (0x1)\n"
                                "  [   1] object-name='A'\n"
                                "Hexdump:\n"
        + hexLine("", "00000000", "01 41 ", 2, ".A");
    QCOMPARE(capture([&](FILE *out) { key.dumpTo(out, QString()); }), expected);

    // A key read from bytes has no fixed count; longer keys wrap after 16 bytes.
    const KeyEditor long_ = fromHex("05 02 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 20");
    // Of the 18 bytes 16 fill the first line, with a wider gap after the eighth, and 4f 20 follow
    // at offset 0x10. The prefix stands on every line. In the character column 05 and 02 show as
    // dots and a space as itself.
    const QByteArray longExpected = "> Key location-class: set=3 fixed=0 full-fields=3 size=18 full-size=2\n"
                                    ">   [   0] key_0=5 (0x5)\n"
                                    ">   [   1] type=2 (0x2) (enum=region)\n"
                                    ">   [   2] object-name='ABCDEFGHIJKLMNO '\n"
                                    "> Hexdump:\n"
        + hexLine("> ", "00000000", "05 02 41 42 43 44 45 46  47 48 49 4a 4b 4c 4d 4e ", 16, "..ABCDEFGHIJKLMN")
        + hexLine("> ", "00000010", "4f 20 ", 2, "O.");
    QCOMPARE(capture([&](FILE *out) { long_.dumpTo(out, QStringLiteral("> ")); }), longExpected);

    // The prefix is written as UTF-8, so ä comes out as c3 a4. A null key prints this one line and
    // no hexdump.
    QCOMPARE(capture([](FILE *out) { KeyEditor().dumpTo(out, QStringLiteral("ä ")); }), QByteArray("\xc3\xa4 Null key\n"));
}

// The language is the last byte of each key. A known value prints as enum= with its id; null and
// out of range print as "enum:" with a description.
void tst_KeyEditor::printValueAt_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("printed");
    QTest::newRow("de") << hex("10 00 00 00 01 02") << "2 (0x2) (enum=de)";
    QTest::newRow("null") << hex("10 00 00 00 01 00") << "0 (0x0) (enum: null)";
    QTest::newRow("out of range") << hex("10 00 00 00 01 07") << "7 (0x7) (enum: out of range)";
}

void tst_KeyEditor::printValueAt()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, printed);
    // Offset 5 lies behind the key-type byte and a four-byte field. The caller supplies offset and
    // type, so no KeyEditor is needed.
    const QByteArray got = capture([&](FILE *out) { KeyEditor::printValueAt(out, key, 5, &declType_LanguageId); });
    QCOMPARE(QString::fromUtf8(got), printed);
    // The two zero bytes make sure that there is a byte at offset 1, so the answer is owed to the
    // type and not to a key that is too short.
    QCOMPARE(capture([](FILE *out) { KeyEditor::printValueAt(out, QByteArray(2, '\0'), 1, &declType_Boolean); }),
             QByteArray("(unknown type)"));
}

// The typed methods name the declaration they expect and throw when the key has another one or
// none. Enum values start at 0, while the key stores the value plus one and keeps 0 for null: the
// byte 02 in 05 02 41 reads as location type 1.
void tst_KeyEditor::typedAccess_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("accessor");
    QTest::addColumn<QString>("result");

    QTest::newRow("name of person") << hex("01 41 62") << "personName" << "Ab";
    QTest::newRow("name on other class") << hex("05 02 41") << "personName" << "KeyException: field does not belong to current key";
    QTest::newRow("name on null key") << QByteArray() << "personName" << "KeyException: field does not belong to current key";
    QTest::newRow("location type") << hex("05 02 41") << "locationType" << "1";
    QTest::newRow("location type null") << hex("05 00 41") << "locationType" << "SpecException: cannot convert null value to enum value";
    // The key with the byte 03 is accepted as it is; the range is checked when the value is
    // converted to the enum.
    QTest::newRow("location type too big") << hex("05 03 41") << "locationType" << "SpecException: value too big for enum";
    QTest::newRow("metadata language") << hex("0f 00 00 00 01 01 02") << "metadataLanguage3" << "1";
    // Field 2 holds the property and field 3 the language. The byte 01 would be a legal language
    // too, but the type of the field is checked, not just its value.
    QTest::newRow("metadata language on property") << hex("0f 00 00 00 01 01 02") << "metadataLanguage2" << "KeyException: enum does not belong to given field";
    QTest::newRow("metadata language no field") << hex("0f 00 00 00 01 01 02") << "metadataLanguage9" << "KeyException: enum does not belong to given field";
    // 0x10 is 16, which gives the enum value 15.
    QTest::newRow("metadata property") << hex("0f 00 00 00 01 10 02") << "metadataProperty" << "15";
    QTest::newRow("translation language 3") << hex("10 00 00 00 01 03") << "translationLanguage" << "SpecException: value too big for enum";
    QTest::newRow("set misc") << hex("09 00") << "setMisc" << "09 07";
    // The enum value -1 is stored as -1 + 1 = 0, which is how a typed setter writes null.
    QTest::newRow("set null type") << hex("09 05") << "setNullType" << "09 00";
    // 7 would be stored as 8, one past misc, which is stored as 7. In the next row -2 would give
    // -1, below null. Both leave 09 05 as it was.
    QTest::newRow("set type too big") << hex("09 05") << "setType7" << "KeyException: cannot set uint: given value out of range (enum) / 09 05";
    QTest::newRow("set type below null") << hex("09 05") << "setType-2" << "KeyException: cannot set uint: given value out of range (enum) / 09 05";
    QTest::newRow("set type wrong decl") << hex("05 01") << "setMisc" << "KeyException: field does not belong to current key / 05 01";
    QTest::newRow("letter number") << hex("0c 00 00 00 03 00 00 00 0c") << "letterNumber" << "12";
    QTest::newRow("letter number wrong decl") << hex("0b 00 00 00 03") << "letterNumber" << "KeyException: field does not belong to current key";
    QTest::newRow("set content letter") << hex("0d") << "setContentLetter" << "0d 00 00 00 2a";
    QTest::newRow("set name") << hex("11") << "setIntroName" << "11 c3 a9";
}

void tst_KeyEditor::typedAccess()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, accessor);
    QFETCH(QString, result);

    KeyEditor k(&metaSpec, key);
    QString got;
    // Accessors that start with "set" are judged by the bytes they leave behind, after a failure
    // by the message and the bytes. The others are judged by the value they return.
    bool changesKey = accessor.startsWith(QLatin1String("set"));
    // A digit at the end of a metadataLanguage accessor is the field number to ask for. An
    // accessor unknown here is recorded as a failure by QFAIL, which leaves just the lambda, so
    // the lines after it still run.
    const QString failure = outcome([&] {
        if (accessor == QLatin1String("personName"))
            got = k.typedGetString(&keyDecl_PersonClass);
        else if (accessor == QLatin1String("locationType"))
            got = QString::number(k.typedGetEnum<LocationType>(&keyDecl_LocationClass, 1));
        else if (accessor.startsWith(QLatin1String("metadataLanguage")))
            got = QString::number(k.typedGetEnum<LanguageId>(&keyDecl_TextMetadata, accessor.right(1).toUInt()));
        else if (accessor == QLatin1String("metadataProperty"))
            got = QString::number(k.typedGetEnum<TextPropertyId>(&keyDecl_TextMetadata, 2));
        else if (accessor == QLatin1String("translationLanguage"))
            got = QString::number(k.typedGetEnum<LanguageId>(&keyDecl_TextTranslation, 2));
        else if (accessor == QLatin1String("setMisc"))
            k.typedSetEnum(&keyDecl_HistCommentClass, 1, HistCommentType_misc);
        else if (accessor == QLatin1String("setNullType"))
            k.typedSetEnum(&keyDecl_HistCommentClass, 1, HistCommentType(-1));
        else if (accessor == QLatin1String("setType7"))
            k.typedSetEnum(&keyDecl_HistCommentClass, 1, HistCommentType(7));
        else if (accessor == QLatin1String("setType-2"))
            k.typedSetEnum(&keyDecl_HistCommentClass, 1, HistCommentType(-2));
        else if (accessor == QLatin1String("letterNumber"))
            got = QString::number(k.typedGetUInt(&keyDecl_TextLetter, 2));
        else if (accessor == QLatin1String("setContentLetter"))
            k.typedSetUInt(&keyDecl_TextContent, 1, 42);
        else if (accessor == QLatin1String("setIntroName"))
            k.typedSetString(&keyDecl_IntroClass, QStringLiteral("é"));
        else
            QFAIL("unknown accessor in table");
    });
    if (failure != QLatin1String("ok"))
        got = changesKey ? failure + QStringLiteral(" / ") + hexOf(k.bytes()) : failure;
    else if (changesKey)
        got = hexOf(k.bytes());
    QCOMPARE(got, result);
}

// The conversions form a chain: the id "de" becomes the key value 2, toLanguageId() turns 2 into
// the enum value 1, and enumId() turns 1 back into "de". Mixing up the two numberings puts a value
// off by one.
void tst_KeyEditor::enumConversions_data()
{
    QTest::addColumn<QString>("conversion");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("result");

    QTest::newRow("en") << "languageIdKeyValue" << "en" << "1";
    QTest::newRow("de") << "languageIdKeyValue" << "de" << "2";
    // Ids are matched with regard to case. One that is unknown or empty gives the null key value 0
    // and no exception.
    QTest::newRow("EN") << "languageIdKeyValue" << "EN" << "0";
    QTest::newRow("fr") << "languageIdKeyValue" << "fr" << "0";
    QTest::newRow("empty") << "languageIdKeyValue" << "" << "0";
    QTest::newRow("language 1") << "toLanguageId" << "1" << "0";
    QTest::newRow("language 2") << "toLanguageId" << "2" << "1";
    QTest::newRow("language 0") << "toLanguageId" << "0" << "SpecException: cannot convert null value to enum value";
    QTest::newRow("language 3") << "toLanguageId" << "3" << "SpecException: value too big for enum";
    QTest::newRow("misc") << "histCommentId" << "6" << "misc";
    // A key stores misc as 7, but as an enum value 7 is one past misc, the last. The -1 of the
    // next row can be written by typedSetEnum() as null, yet it has no id.
    QTest::newRow("hist 7") << "histCommentId" << "7" << "SpecException: no such value for enum";
    QTest::newRow("hist -1") << "histCommentId" << "-1" << "SpecException: no such value for enum";
    QTest::newRow("text property 15") << "textPropertyId" << "15" << "formal-peculiarities";
    QTest::newRow("region") << "locationTypeId" << "1" << "region";
    QTest::newRow("de id") << "languageId" << "1" << "de";
    QTest::newRow("literature") << "bibliographyTypeId" << "1" << "literature";
}

void tst_KeyEditor::enumConversions()
{
    QFETCH(QString, conversion);
    QFETCH(QString, argument);
    QFETCH(QString, result);
    QString got;
    // In the languageIdKeyValue rows the argument is no number and this becomes 0, which is
    // harmless because that branch does not read it.
    const int n = argument.toInt();
    const QString failure = outcome([&] {
        if (conversion == QLatin1String("languageIdKeyValue"))
            got = QString::number(languageIdKeyValue(argument));
        else if (conversion == QLatin1String("toLanguageId"))
            got = QString::number(toLanguageId(argument.toULongLong()));
        else if (conversion == QLatin1String("histCommentId"))
            got = QString::fromLatin1(enumId(HistCommentType(n)));
        else if (conversion == QLatin1String("textPropertyId"))
            got = QString::fromLatin1(enumId(TextPropertyId(n)));
        else if (conversion == QLatin1String("locationTypeId"))
            got = QString::fromLatin1(enumId(LocationType(n)));
        else if (conversion == QLatin1String("languageId"))
            got = QString::fromLatin1(enumId(curspec::LanguageId(n)));
        else
            got = QString::fromLatin1(enumId(BibliographyType(n)));
    });
    QCOMPARE(failure == QLatin1String("ok") ? got : failure, result);
}

// Runs the tests without an application object, which is enough as none of them needs an event
// loop. The moc include below is required because the class with Q_OBJECT is declared in a source
// file and not in a header.
QTEST_APPLESS_MAIN(tst_KeyEditor)
#include "tst_keyeditor.moc"
