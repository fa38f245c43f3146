/*
 * Checks helpers that work directly on key bytes by building the same key through KeyEditor and
 * comparing the two results byte for byte. The data functions supply rows to the test of the same
 * name, and fieldsInOrder turns a list of numbers into the reference key for both the builder rows
 * and the field checks. The category and language tests instead follow lookups in both directions,
 * from a table entry to its declarations and back, and from a language to its key value and back.
 * No state passes from one test to another.
 */
#include "keyeditor.h"
#include "keys_v1_0.h"
#include "testsupport.h"

#include <QtTest>

#include <QVector>

#include <initializer_list>

// Lets the pointer travel in a QVariant, which addColumn and QFETCH need in fieldBytes. It has to
// stand outside every namespace and ahead of that first use.
Q_DECLARE_METATYPE(const spec::KeyDecl *)

using namespace spec::v1_0;

// The named key builders against keys set field by field in declaration
// order, the table of object categories against the schema, and the field
// readers and writers of key bytes against KeyEditor.
class tst_Keys : public QObject
{
    Q_OBJECT

private slots:
    void builders_data();
    void builders();
    void categories_data();
    void categories();
    void languageKeyValues();
    void fieldBytes_data();
    void fieldBytes();
};

namespace {

// The key of `decl` whose first fields hold `values`, in field order, each
// set through the schema's checks.
QByteArray fieldsInOrder(const spec::KeyDecl *decl, const QVector<quint64> &values)
{
    // Starts from empty bytes, so nothing but the declaration and the given values can reach the
    // result. With an empty list the loop sets nothing and the key is the bare declaration, which
    // fieldBytes compares with declPrefix.
    KeyEditor key(&metaSpec, QByteArray());
    key.setDecl(decl, false);
    // Numbering starts at 1, so the list {7, 3, 2} puts 7 in field 1, 3 in field 2 and 2 in field
    // 3. A shorter list leaves the later fields unset and gives a prefix.
    unsigned field = 1;
    for (quint64 value : values)
        key.typedSetUInt(decl, field++, value);
    return key.bytes();
}

// Reopens the bytes that hold the numbers and sets the name after them. For a class without a type
// the list is empty and the name follows the declaration directly.
QByteArray namedClass(const spec::KeyDecl *decl, std::initializer_list<quint64> values, const QString &name)
{
    KeyEditor key(&metaSpec, fieldsInOrder(decl, values));
    key.typedSetString(decl, name);
    return key.bytes();
}

} // namespace

void tst_Keys::builders_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("property") << propertyKey(&keyDecl_PersonObject, 7, 3, 2)
                              << fieldsInOrder(&keyDecl_PersonObject, {7, 3, 2});
    // The zero is still stored as a field of its own, so the language stays third and does not
    // move up to second place.
    QTest::newRow("metadata without property") << propertyKey(&keyDecl_TextMetadata, 9, 0, 1)
                                               << fieldsInOrder(&keyDecl_TextMetadata, {9, 0, 1});
    // 70000 does not fit in two bytes, so an id cut to 16 bits would give other bytes here.
    QTest::newRow("id prefix") << idPrefix(&keyDecl_LocationObject, 70000)
                               << fieldsInOrder(&keyDecl_LocationObject, {70000});
    QTest::newRow("book") << bookKey(3) << fieldsInOrder(&keyDecl_TextBook, {3});
    QTest::newRow("letter") << letterKey(5, 12) << fieldsInOrder(&keyDecl_TextLetter, {5, 12});
    // Stops after the book, where the row above goes on to letter 12.
    QTest::newRow("letters of a book") << bookLettersPrefix(5) << fieldsInOrder(&keyDecl_TextLetter, {5});
    QTest::newRow("content") << contentKey(9) << fieldsInOrder(&keyDecl_TextContent, {9});
    QTest::newRow("translation") << translationKey(9, 2) << fieldsInOrder(&keyDecl_TextTranslation, {9, 2});
    QTest::newRow("comment") << commentKey(9, 101, 2) << fieldsInOrder(&keyDecl_TextComment, {9, 101, 2});
    QTest::newRow("comments of an annotation") << annotationPrefix(9, 101)
                                               << fieldsInOrder(&keyDecl_TextComment, {9, 101});
    // The -1 goes with a class key that has no type field: the expected key holds no number at
    // all, just the name.
    QTest::newRow("class") << classKey(personKeys, -1, QStringLiteral("Cicero"))
                           << namedClass(&keyDecl_PersonClass, {}, QStringLiteral("Cicero"));
    // The type argument is stored one higher than it is passed: 1 becomes 2 in the key, and 6
    // becomes 7 in the row below.
    QTest::newRow("class with type") << classKey(locationKeys, 1, QStringLiteral("Latium"))
                                     << namedClass(&keyDecl_LocationClass, {2}, QStringLiteral("Latium"));
    QTest::newRow("classes of a type") << classTypePrefix(histCommentKeys, 6)
                                       << fieldsInOrder(&keyDecl_HistCommentClass, {7});
}

void tst_Keys::builders()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    QVERIFY2(built == expected, qPrintable(QStringLiteral("built %1, expected %2")
                                               .arg(testsupport::hexOf(built), testsupport::hexOf(expected))));
}

void tst_Keys::categories_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("objectName");
    // The position in this list is the index into objectCategories, so both must keep the same
    // order. A category moved in one place but not in the other fails on its type names.
    const char *const names[][2] = {{"person-class", "person-object"},
                                    {"location-class", "location-object"},
                                    {"bibliography-class", "bibliography-object"},
                                    {"phil-comment-class", "phil-comment-object"},
                                    {"hist-comment-class", "hist-comment-object"},
                                    {"intro-class", "intro-object"}};
    for (int index = 0; index < 6; ++index)
        QTest::newRow(names[index][0]) << index << names[index][0] << names[index][1];
}

// Each category names the declarations of its keys and the enumerations its
// fields hold, in the order the directory store loads them.
void tst_Keys::categories()
{
    QFETCH(int, index);
    QFETCH(QString, className);
    QFETCH(QString, objectName);
    const ObjectKeys *category = objectCategories[size_t(index)];
    QCOMPARE(KeyEditor(category->classDecl).typeName(), className);
    QCOMPARE(KeyEditor(category->objectDecl).typeName(), objectName);
    // Past two fields, the class key has a type besides its name, and the category must point to
    // that field's enumeration. Otherwise the category's pointer must be null.
    const bool typed = category->classDecl->nFields > 2;
    QVERIFY2(category->typeEnum == (typed ? category->classDecl->fields[classTypeField].type : nullptr),
             "the type enumeration is not the one of the class key's type field");
    QVERIFY2(category->propertyEnum == category->objectDecl->fields[propertyField].type,
             "the property enumeration is not the one of the object key's property field");
    // These compare addresses, so the lookup has to return the table's own entry and not an equal
    // copy.
    QVERIFY2(categoryOfClass(category->classDecl) == category, "the class declaration finds another category");
    QVERIFY2(categoryOfObject(category->objectDecl) == category, "the object declaration finds another category");
    // A declaration of the wrong kind must give null, so a caller can tell class keys from object
    // keys by the result.
    QVERIFY2(!categoryOfClass(category->objectDecl), "an object declaration is taken for a class one");
}

void tst_Keys::languageKeyValues()
{
    for (LanguageId language : {LanguageId_en, LanguageId_de}) {
        // Reaches the key value by two routes, from the enumerator and from its text id, then
        // checks that the value converts back to the same language.
        QCOMPARE(languageKeyValue(language), languageIdKeyValue(QString::fromLatin1(enumId(language))));
        QCOMPARE(toLanguageId(languageKeyValue(language)), language);
    }
}

void tst_Keys::fieldBytes_data()
{
    QTest::addColumn<const spec::KeyDecl *>("decl");
    QTest::addColumn<QVector<quint64>>("values");   // fields 1 on of a complete key
    QTest::addColumn<unsigned>("field");
    QTest::addColumn<quint64>("written");

    // Distinct bytes in every field show a field read from or written to its neighbour's place.
    QTest::newRow("object id") << &keyDecl_PersonObject << QVector<quint64>{0x01020304, 5, 2} << objectIdField
                               << quint64(0xa0b0c0d0);
    QTest::newRow("property after the id") << &keyDecl_LocationObject << QVector<quint64>{70000, 3, 1}
                                           << propertyField << quint64(9);
    QTest::newRow("last field") << &keyDecl_BibliographyObject << QVector<quint64>{0x0a0b0c0d, 2, 1}
                                << languageField << quint64(2);
    QTest::newRow("letter of a metadata key") << &keyDecl_TextMetadata << QVector<quint64>{0x11223344, 6, 2}
                                              << letterIdField << quint64(7);
    QTest::newRow("annotation of a comment") << &keyDecl_TextComment << QVector<quint64>{9, 0x55667788, 1}
                                             << commentIdField << quint64(0x01000001);
    QTest::newRow("language of a comment") << &keyDecl_TextComment << QVector<quint64>{9, 101, 2} << languageField
                                           << quint64(1);
    // All 32 bits are set, so a reader that widened the field through a signed type would return a
    // different number.
    QTest::newRow("only field") << &keyDecl_TextContent << QVector<quint64>{0x7f000001} << letterIdField
                                << quint64(0xffffffff);
    // The old id has a nonzero value in each of its four bytes, so a byte that is not cleared
    // shows up.
    QTest::newRow("zero written") << &keyDecl_TextTranslation << QVector<quint64>{0x01010101, 2}
                                  << letterIdField << quint64(0);
    // The number needs five bytes. Which of them remain is settled by what KeyEditor stores.
    QTest::newRow("wider than the field keeps its low bytes")
        << &keyDecl_TextLetter << QVector<quint64>{3, 12} << letterNumberField << quint64(0x123456789a);
    // This key ends after its type, with no name behind it, so reading and writing must work on a
    // prefix too.
    QTest::newRow("type of a class prefix") << &keyDecl_LocationClass << QVector<quint64>{2} << classTypeField
                                            << quint64(1);
}

// Reads and writes each field of a key as KeyEditor does, leaving the other
// fields and the size alone; a key ends after a field where KeyEditor's key
// holding the fields up to it ends; every key starts with its declaration's
// prefix.
void tst_Keys::fieldBytes()
{
    QFETCH(const spec::KeyDecl *, decl);
    QFETCH(QVector<quint64>, values);
    QFETCH(unsigned, field);
    QFETCH(quint64, written);

    const QByteArray original = fieldsInOrder(decl, values);
    const QByteArray prefix = declPrefix(decl);
    QVERIFY2(prefix == fieldsInOrder(decl, {}) && original.startsWith(prefix),
             qPrintable(QStringLiteral("prefix %1 of key %2").arg(testsupport::hexOf(prefix), testsupport::hexOf(original))));
    // For field 2 of {70000, 3, 1} the list is cut to {70000, 3}, and the length of that key is
    // where field 2 must end.
    QCOMPARE(keySizeThrough(decl, field), fieldsInOrder(decl, values.mid(0, int(field))).size());
    QCOMPARE(fieldNumber(original, decl, field), values[int(field - 1)]);

    // A copy, because setFieldNumber changes its argument in place and the unchanged bytes are
    // needed again for KeyEditor below.
    QByteArray key = original;
    setFieldNumber(key, decl, field, written);
    KeyEditor expected(&metaSpec, original);
    expected.typedSetUInt(decl, field, written);
    // Comparing whole keys also catches a changed neighbour or a changed length, which reading
    // back the one field would miss.
    QVERIFY2(key == expected.bytes(), qPrintable(QStringLiteral("wrote %1, expected %2")
                                                     .arg(testsupport::hexOf(key), testsupport::hexOf(expected.bytes()))));
    // Compared with KeyEditor's reading and not with `written`, since 0x123456789a comes back
    // without its high bytes.
    QCOMPARE(fieldNumber(key, decl, field), expected.getUInt(field));
}

// Runs with a QCoreApplication and no GUI. The moc output is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(tst_Keys)
#include "tst_keys.moc"
