/*
 * Compares the tables of the 1.0 schema, reached through metaSpec, with copies written out by
 * hand, so that a changed, moved or lost record makes a row fail. A record's place carries
 * meaning: a key declaration's index plus one is the first byte of its keys. Beside these
 * comparisons, other tests walk the records and check rules between them, such as offsets adding
 * up and nested fields having one owner. The last pair follows how a key's field values lead to a
 * value type. The tables are read and not altered, so the tests need no set order.
 */
#include "spec.h"
#include "spec_v1_0.h"

#include <QSet>
#include <QStringList>
#include <QtTest>

using namespace spec;
using namespace spec::v1_0;

// These let the pointer types travel through QVariant, which QtTest columns and QFETCH need. The
// macro specialises a Qt template, so it stands outside the namespaces and ahead of the first use.
Q_DECLARE_METATYPE(const spec::KeyDecl *)
Q_DECLARE_METATYPE(const spec::DeclType *)
Q_DECLARE_METATYPE(const spec::ValueType *)

namespace {

// Turns null into "-", so the expected tables can state an absent string as ordinary text and a
// mismatch prints readably.
QString text(const char *s) { return s ? QString::fromLatin1(s) : QStringLiteral("-"); }

// A null type means that the record names no value type; it becomes "-", as in text.
QString valueTypeText(const ValueType *type) { return type ? nameText(type->name) : QStringLiteral("-"); }

// Callers start from n dashes and overwrite the few places that differ, as with dashes(25) for the
// person properties. QVector serves because it can be built from a count and a value.
QStringList dashes(int n) { return QVector<QString>(n, QStringLiteral("-")).toList(); }

QString fullNameOf(const DeclType *type) { return type ? text(type->fullName) : QStringLiteral("-"); }

// "name:type@offset" for each field, joined by ";", the shape the key table is read in.
QString fieldLayout(const KeyDecl *decl)
{
    // For text-book the result is "0:key-type@0;object-number:u32@1".
    QStringList parts;
    for (quint32 i = 0; i < decl->nFields; ++i) {
        const KeyField &f = decl->fields[i];
        // Both texts go into one arg call and are put in together; the second call then fills %3
        // with the offset.
        parts << QStringLiteral("%1:%2@%3").arg(text(f.name), text(f.type->fullName)).arg(f.offset);
    }
    return parts.join(QLatin1Char(';'));
}

// Searches by full name because short names repeat: property-id is the short name of
// person-property-id, text-property-id and others. The result is null when nothing matches, so the
// caller has to test it.
const DeclType *declTypeNamed(const QString &fullName)
{
    for (quint32 i = 0; i < metaSpec.nDeclTypes; ++i) {
        if (text(metaSpec.declTypes[i]->fullName) == fullName)
            return metaSpec.declTypes[i];
    }
    return nullptr;
}

// Derives the width from the kind alone, without looking at the size recorded in the schema, so
// that declTypes can hold one against the other.
quint32 kindSize(TypeKind kind)
{
    switch (kind) {
    case TypeKind::UInt8:
    case TypeKind::Boolean:
        return 1;
    case TypeKind::UInt16:
        return 2;
    case TypeKind::UInt32:
        return 4;
    case TypeKind::UInt64:
        return 8;
    default:
        // Flex-strings and the three reference kinds have no fixed width; the schema records them
        // with size 0.
        return 0;
    }
}

} // namespace

// A failed check ends the current row and not the whole test, so one run reports the differing
// records row by row.
class tst_Schema : public QObject
{
    Q_OBJECT

private slots:
    void getMetaSpec_data();
    void getMetaSpec();
    void schemaRecord();

    void nameTableSortedAndBounded();
    void nameTableHoldsEverySchemaIdentifier();

    void declTypes_data();
    void declTypes();
    void enumerations_data();
    void enumerations();

    void keyDecls_data();
    void keyDecls();
    void keyDeclInvariants();
    void keyDeclForTypeByte_data();
    void keyDeclForTypeByte();

    void valueTypes_data();
    void valueTypes();
    void nestedRecordRuns();

    void valueTypeRule_data();
    void valueTypeRule();
};

void tst_Schema::getMetaSpec_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("found");
    QTest::newRow("exact") << QStringLiteral("1.0") << true;
    QTest::newRow("trailing blank") << QStringLiteral("1.0 ") << false;
    QTest::newRow("leading blank") << QStringLiteral(" 1.0") << false;
    QTest::newRow("longer") << QStringLiteral("1.00") << false;
    QTest::newRow("major only") << QStringLiteral("1") << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_Schema::getMetaSpec()
{
    QFETCH(QString, version);
    QFETCH(bool, found);
    // The spec:: prefix is needed because the test slot of the same name hides the function inside
    // this class.
    const MetaSpec *result = spec::getMetaSpec(version);
    QVERIFY2((result != nullptr) == found, qPrintable(QStringLiteral("version '%1'").arg(version)));
    if (found)
        QCOMPARE(result, &metaSpec);
}

void tst_Schema::schemaRecord()
{
    QCOMPARE(QByteArray(metaSpec.version), QByteArray("1.0"));
    // The counts are fixed here because the row-driven tests visit only the rows they list: a 29th
    // type added at the end would pass unseen there.
    QCOMPARE(metaSpec.nKeyDecls, 18u);
    QCOMPARE(metaSpec.nRootKeyDecls, 18u);
    QCOMPARE(metaSpec.nDeclTypes, 28u);
    QCOMPARE(metaSpec.nValueTypes, 8u);
    // Every key declaration is also a root, in the same order, so an index means the same in both
    // arrays.
    for (quint32 i = 0; i < metaSpec.nKeyDecls; ++i)
        QCOMPARE(metaSpec.rootKeyDecls[i], metaSpec.keyDecls[i]);
    QCOMPARE(metaSpec.keyType, &declType_KeyType);

    const QStringList expectedValueTypes = {"text-line", "text-multiline", "text-dummy", "text-annotated",
                                            "dummy", "dummy2", "object-ref", "person-sex"};
    QStringList valueTypes;
    for (quint32 i = 0; i < metaSpec.nValueTypes; ++i)
        valueTypes << nameText(metaSpec.valueTypes[i]->name);
    QCOMPARE(valueTypes, expectedValueTypes);

    // Exactly one dynamic-id type, so a store keeps exactly one counter.
    QCOMPARE(metaSpec.nDynamicIdTypes, 1u);
    QCOMPARE(metaSpec.dynamicIdTypes[0], &declType_ObjectId);
    for (quint32 i = 0; i < metaSpec.nDeclTypes; ++i) {
        const DeclType *t = metaSpec.declTypes[i];
        // Of the 28 types isDynamicId may pick out object-id alone. id-type stays out, although
        // object-id refines it.
        QVERIFY2(isDynamicId(t) == (t == &declType_ObjectId), t->fullName);
    }
    QCOMPARE(declType_ObjectId.dynamicIdSlot, 1u);
    QCOMPARE(declType_ObjectId.nDynamicIdUses, 5u);
    // Index 4 is the last of the five uses. The value of text-content keeps an object id inside
    // its annotations, so reaching it takes two steps, comments and then id.
    QCOMPARE(declType_ObjectId.dynamicIdUses[4].keyDecl, &keyDecl_TextContent);
    QCOMPARE(declType_ObjectId.dynamicIdUses[4].nMemberPath, 2u);
}

// Names are numbered from 1 to nameCount and 0 is name_none, whose text is null. Numbers past the
// end, even far past it, have to give empty text.
void tst_Schema::nameTableSortedAndBounded()
{
    QCOMPARE(nameCount, 164u);
    QVERIFY(nameText(name_none).isNull());
    QCOMPARE(nameText(Name(1)), QStringLiteral("0"));
    QCOMPARE(nameText(Name(2)), QStringLiteral("a"));
    QCOMPARE(nameText(Name(3)), QStringLiteral("addressee"));
    QCOMPARE(nameText(Name(163)), QStringLiteral("wbegin"));
    QCOMPARE(nameText(Name(164)), QStringLiteral("wend"));
    QCOMPARE(nameText(name_wend), QStringLiteral("wend"));
    QVERIFY(nameText(Name(165)).isEmpty());
    QVERIFY(nameText(Name(100000)).isEmpty());

    // Starts at 2 because each name is compared with the one before it. The strict comparison
    // rules out duplicates as well as disorder.
    for (unsigned i = 2; i <= nameCount; ++i) {
        const QByteArray prev = nameText(Name(i - 1)).toLatin1();
        const QByteArray cur = nameText(Name(i)).toLatin1();
        QVERIFY2(prev < cur, qPrintable(QStringLiteral("names %1 and %2 out of order").arg(i - 1).arg(i)));
        // Takes the text back to its number, which can work only while no two names are alike.
        QCOMPARE(nameOf(nameText(Name(i))), Name(i));
    }
    QCOMPARE(nameOf(QStringLiteral("no-such-name")), name_none);
}

// The table holds every identifier a record uses, plus four words no record
// uses, and nothing else.
void tst_Schema::nameTableHoldsEverySchemaIdentifier()
{
    // The set starts with the four words that no record uses; otherwise they would be reported as
    // unused at the end.
    QSet<QString> used = {"dropdown", "is-default", "language", "values"};
    for (quint32 i = 0; i < metaSpec.nDeclTypes; ++i) {
        const DeclType *t = metaSpec.declTypes[i];
        // A null name would enter the set as "-". That sorts before "0", the first name of the
        // table, so it would show up as missing.
        used << text(t->name) << text(t->fullName);
        // Enumerators contribute their ids only. Labels such as "Office/Function" are display text
        // and do not belong in the name table.
        for (quint32 v = 0; v < t->nEnumValues; ++v)
            used << text(t->enumValues[v].id);
    }
    for (quint32 i = 0; i < metaSpec.nKeyDecls; ++i) {
        const KeyDecl *d = metaSpec.keyDecls[i];
        used << text(d->name) << text(d->fullName);
        for (quint32 f = 0; f < d->nFields; ++f)
            used << text(d->fields[f].name);
    }
    for (quint32 i = 0; i < metaSpec.nValueTypes; ++i) {
        const ValueType *vt = metaSpec.valueTypes[i];
        QVERIFY(vt->name != name_none);
        used << nameText(vt->name);
        // nFields counts nested fields too, so pbegin and its neighbours are gathered along with
        // comments.
        for (quint32 f = 0; f < vt->nFields; ++f) {
            QVERIFY2(vt->fields[f].name != name_none, qPrintable(nameText(vt->name)));
            used << nameText(vt->fields[f].name);
        }
    }
    QSet<QString> table;
    for (unsigned i = 1; i <= nameCount; ++i)
        table << nameText(Name(i));
    // Taking the difference both ways separates a record's name that the table lacks from a table
    // entry nobody uses, and the messages list the words concerned.
    QSet<QString> missing = used - table;
    QSet<QString> unused = table - used;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringList(missing.values()).join(QLatin1Char(','))));
    QVERIFY2(unused.isEmpty(), qPrintable(QStringList(unused.values()).join(QLatin1Char(','))));
}

// The rows stand in the order of metaSpec.declTypes. The kind travels as an int, which spares
// registering TypeKind as a further metatype.
void tst_Schema::declTypes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("nEnumValues");
    QTest::addColumn<QString>("defaultValueType");

    struct Row { const char *full, *shortName; TypeKind kind; int size; const char *base; int nEnum; const char *dflt; };
    const Row rows[] = {
        {"boolean", "boolean", TypeKind::Boolean, 1, "-", 0, "-"},
        {"u8", "u8", TypeKind::UInt8, 1, "-", 0, "-"},
        {"u16", "u16", TypeKind::UInt16, 2, "-", 0, "-"},
        {"u32", "u32", TypeKind::UInt32, 4, "-", 0, "-"},
        {"u64", "u64", TypeKind::UInt64, 8, "-", 0, "-"},
        {"flex-string", "flex-string", TypeKind::FlexString, 0, "-", 0, "-"},
        {"key-reference", "key-reference", TypeKind::KeyReference, 0, "-", 0, "-"},
        {"type-reference", "type-reference", TypeKind::TypeReference, 0, "-", 0, "-"},
        {"struct-reference", "struct-reference", TypeKind::StructReference, 0, "-", 0, "-"},
        {"key-type", "key-type", TypeKind::UInt8, 1, "u8", 0, "-"},
        {"id-type", "id-type", TypeKind::UInt32, 4, "u32", 0, "-"},
        {"language-id", "language-id", TypeKind::UInt8, 1, "u8", 2, "-"},
        {"object-id", "object-id", TypeKind::UInt32, 4, "id-type", 0, "-"},
        {"property-id", "property-id", TypeKind::UInt8, 1, "u8", 0, "-"},
        {"object-name", "object-name", TypeKind::FlexString, 0, "flex-string", 0, "-"},
        {"option-u8", "option-u8", TypeKind::UInt8, 1, "u8", 0, "-"},
        {"option-sex", "option-sex", TypeKind::UInt8, 1, "option-u8", 2, "-"},
        {"option-punc", "option-punc", TypeKind::UInt8, 1, "option-u8", 3, "-"},
        {"annotated-type", "annotated-type", TypeKind::UInt8, 1, "property-id", 5, "text-multiline"},
        {"comment-property-id", "comment-property-id", TypeKind::UInt8, 1, "property-id", 4, "text-line"},
        {"person-property-id", "property-id", TypeKind::UInt8, 1, "property-id", 25, "text-line"},
        {"bibliography-property-id", "property-id", TypeKind::UInt8, 1, "property-id", 2, "text-line"},
        {"bibliography-type", "type", TypeKind::UInt8, 1, "u8", 2, "-"},
        {"location-property-id", "property-id", TypeKind::UInt8, 1, "property-id", 12, "text-line"},
        {"location-type", "type", TypeKind::UInt8, 1, "u8", 2, "-"},
        {"hist-comment-type", "type", TypeKind::UInt8, 1, "u8", 7, "-"},
        {"text-property-id", "property-id", TypeKind::UInt8, 1, "property-id", 16, "text-line"},
        {"intro-property-id", "property-id", TypeKind::UInt8, 1, "property-id", 2, "-"},
    };
    // The index is counted off and not written in the rows, so a row put in the middle shifts all
    // later ones and has to match an insertion at the same place in the schema.
    int index = 0;
    for (const Row &r : rows) {
        QTest::newRow(r.full) << index++ << QString::fromLatin1(r.full) << QString::fromLatin1(r.shortName)
                              << int(r.kind) << r.size << QString::fromLatin1(r.base) << r.nEnum
                              << QString::fromLatin1(r.dflt);
    }
}

void tst_Schema::declTypes()
{
    QFETCH(int, index);
    QFETCH(QString, fullName);
    QFETCH(QString, shortName);
    QFETCH(int, kind);
    QFETCH(int, size);
    QFETCH(QString, base);
    QFETCH(int, nEnumValues);
    QFETCH(QString, defaultValueType);

    // The array is read without a bounds check here, so the rows must not outnumber nDeclTypes;
    // both are 28.
    const DeclType *t = metaSpec.declTypes[index];
    QCOMPARE(text(t->fullName), fullName);
    QCOMPARE(text(t->name), shortName);
    QCOMPARE(int(t->kind), kind);
    QCOMPARE(int(t->size), size);
    QCOMPARE(fullNameOf(t->base), base);
    QCOMPARE(int(t->nEnumValues), nEnumValues);
    QCOMPARE(valueTypeText(t->defaultValueType), defaultValueType);
    // The literal size above could be wrong in the same way as the schema; this ties it to the
    // kind, for example 4 for object-id, a UInt32.
    QVERIFY2(t->size == kindSize(t->kind), "size disagrees with kind");
    // The nine basic types stand alone, one per kind; every other refines one of the same kind.
    if (index < 9) {
        QVERIFY(!t->base);
        // Looking at lower indexes is enough, since each pair is met in the row of its later type.
        // boolean and u8 share the size 1 but not the kind.
        for (int other = 0; other < index; ++other)
            QVERIFY2(metaSpec.declTypes[other]->kind != t->kind, "two basic types of one kind");
    } else {
        QVERIFY(t->base);
        // Each row checks one step up, and the steps add up along a chain: option-sex refines
        // option-u8, which refines u8, so all three are UInt8.
        QCOMPARE(t->base->kind, t->kind);
    }
}

// The four lists run in parallel, one entry per enumerator. Their order matters because keys store
// an enumerator's number: sex stands third among the person properties and is property 3 in a key.
// "overrides" holds the value type an enumerator names for itself; "-" leaves the choice to the
// default of the enumeration, if it has one.
void tst_Schema::enumerations_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("pluralLabels");
    QTest::addColumn<QStringList>("overrides");

    QTest::newRow("language-id") << "language-id" << QStringList{"en", "de"} << QStringList{"-", "-"}
                                 << QStringList{"-", "-"} << QStringList{"-", "-"};
    QTest::newRow("option-sex") << "option-sex" << QStringList{"m", "f"} << QStringList{"Male", "Female"}
                                << QStringList{"-", "-"} << QStringList{"-", "-"};
    QTest::newRow("option-punc") << "option-punc" << QStringList{"unset", "include", "exclude"}
                                 << QStringList{"Unset", "Include", "Exclude"} << QStringList{"-", "-", "-"}
                                 << QStringList{"-", "-", "-"};
    // The two comment kinds take the type's default, text-multiline, and the three reference kinds
    // override it with text-line.
    QTest::newRow("annotated-type")
        << "annotated-type"
        << QStringList{"hist-comment", "phil-comment", "person-ref", "location-ref", "paragraph-ref"}
        << QStringList{"Historical Comment", "Philological Comment", "Person", "Location", "Paragraph"}
        << QStringList{"-", "-", "-", "-", "-"}
        << QStringList{"-", "-", "text-line", "text-line", "text-line"};
    // Here the default is text-line, so only content, the longer text, names a type of its own.
    QTest::newRow("comment-property-id")
        << "comment-property-id" << QStringList{"alias", "content", "sources", "literature"}
        << QStringList{"ID Alias", "Content", "Sources", "Literature"} << QStringList{"-", "-", "-", "-"}
        << QStringList{"-", "text-multiline", "-", "-"};
    QStringList personOverrides = dashes(25);
    // List positions count from 0 and property numbers from 1: position 2 is sex, property 3, and
    // position 24 is biography, property 25.
    personOverrides[2] = QStringLiteral("person-sex");
    personOverrides[24] = QStringLiteral("text-multiline");
    QTest::newRow("person-property-id")
        << "person-property-id"
        << QStringList{"alias", "name", "sex", "born", "died", "title", "office-function", "profession",
                       "reign-term-of-office", "ethnicity", "religious-affiliation", "political-affiliation",
                       "political-opposition", "friendship", "father", "mother", "siblings", "spouse",
                       "children", "places", "regions", "links", "sources", "literature", "biography"}
        << QStringList{"ID Alias", "Name", "Sex", "Born", "Died", "Title", "Office/Function", "Profession",
                       "Reign/Term of Office", "Ethnicity", "Religious affiliation", "Political affiliation",
                       "Political opposition", "Friendship", "Father", "Mother", "Siblings", "Spouse",
                       "Children", "Places", "Regions", "Links", "Sources", "Literature", "Biography"}
        << dashes(25) << personOverrides;
    QTest::newRow("bibliography-property-id")
        << "bibliography-property-id" << QStringList{"expansion", "link"} << QStringList{"ID Expansion", "Link"}
        << QStringList{"-", "-"} << QStringList{"-", "-"};
    QTest::newRow("bibliography-type") << "bibliography-type" << QStringList{"sources", "literature"}
                                       << QStringList{"Sources", "Literature"} << QStringList{"-", "-"}
                                       << QStringList{"-", "-"};
    QStringList locationOverrides = dashes(12);
    // Position 9 is description, which is property 10 in a key.
    locationOverrides[9] = QStringLiteral("text-multiline");
    QTest::newRow("location-property-id")
        << "location-property-id"
        << QStringList{"alias", "name", "ancient-name", "country", "county", "roman-praefecture",
                       "roman-dioecese", "roman-province", "getty-id", "description", "sources", "literature"}
        << QStringList{"ID Alias", "Name", "Ancient Name", "Country", "County", "Roman Praefecture",
                       "Roman Dioecese", "Roman Province", "GettyID", "Description", "Sources", "Literature"}
        << dashes(12) << locationOverrides;
    QTest::newRow("location-type") << "location-type" << QStringList{"place", "region"}
                                   << QStringList{"Place", "Region"} << QStringList{"-", "-"}
                                   << QStringList{"-", "-"};
    // The one enumeration with plural labels. misc has none, so its entry is "-" and not a repeat
    // of the singular.
    QTest::newRow("hist-comment-type")
        << "hist-comment-type"
        << QStringList{"event", "ethnic-group", "social-group", "religious-group", "functional-group",
                       "professional-group", "misc"}
        << QStringList{"Event", "Ethnic Group", "Social Group", "Religious Group", "Functional Group",
                       "Professional Group", "Miscellaneous"}
        << QStringList{"Events", "Ethnic Groups", "Social Groups", "Religious Groups", "Functional Groups",
                       "Professional Groups", "-"}
        << dashes(7);
    QStringList textOverrides = dashes(16);
    // Summary and date-comment, properties 1 and 3, take several lines; date, which stands between
    // them, keeps the text-line default.
    textOverrides[0] = textOverrides[2] = QStringLiteral("text-multiline");
    QTest::newRow("text-property-id")
        << "text-property-id"
        << QStringList{"summary", "date", "date-comment", "sender", "addressee", "topic", "other-persons",
                       "ethnic-groups", "social-groups", "religious-groups", "functional-groups",
                       "professional-groups", "place", "region", "text-type", "formal-peculiarities"}
        << QStringList{"Summary", "Date", "Date Comment", "Sender", "Addressee", "Topic", "Other Persons",
                       "Ethnic Groups", "Social Groups", "Religious Groups", "Functional Groups",
                       "Professional Groups", "Place", "Region", "Text Type", "Formal Peculiarities"}
        << dashes(16) << textOverrides;
    // Both enumerators name a value type because intro-property-id has no default; one without it
    // would leave its keys with no value type.
    QTest::newRow("intro-property-id") << "intro-property-id" << QStringList{"title", "text"}
                                       << QStringList{"Title", "Text"} << QStringList{"-", "-"}
                                       << QStringList{"text-line", "text-multiline"};
}

void tst_Schema::enumerations()
{
    QFETCH(QString, type);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, pluralLabels);
    QFETCH(QStringList, overrides);

    const DeclType *t = declTypeNamed(type);
    // Has to come before the loop, which reads through t; a failed QVERIFY2 leaves the function.
    QVERIFY2(t, qPrintable(type));
    QStringList gotIds, gotLabels, gotPlurals, gotOverrides;
    // Whole lists are gathered before comparing, so a missing or extra enumerator shows up as well
    // as a changed one.
    for (quint32 i = 0; i < t->nEnumValues; ++i) {
        gotIds << text(t->enumValues[i].id);
        gotLabels << text(t->enumValues[i].label);
        gotPlurals << text(t->enumValues[i].pluralLabel);
        gotOverrides << valueTypeText(t->enumValues[i].valueType);
    }
    QCOMPARE(gotIds, ids);
    QCOMPARE(gotLabels, labels);
    QCOMPARE(gotPlurals, pluralLabels);
    QCOMPARE(gotOverrides, overrides);
}

// "layout" is written in the form fieldLayout produces. "fullSize" counts the fixed bytes:
// text-letter has 1 + 4 + 4 = 9, while person-class has 1, as its flex-string name adds nothing. A
// value type of "-" means that the declaration names none and leaves the choice to the property
// enumeration.
void tst_Schema::keyDecls_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("fullSize");
    QTest::addColumn<QString>("valueType");
    QTest::addColumn<bool>("variableSize");

    struct Row { const char *full, *shortName, *layout; int fullSize; const char *valueType; bool variable; };
    const Row rows[] = {
        {"person-class", "class", "0:key-type@0;object-name:object-name@1", 1, "object-ref", true},
        {"person-object", "object", "0:key-type@0;object-id:object-id@1;property-id:person-property-id@5;language-id:language-id@6", 7, "-", false},
        {"bibliography-class", "class", "0:key-type@0;type:bibliography-type@1;object-name:object-name@2", 2, "object-ref", true},
        {"bibliography-object", "object", "0:key-type@0;object-id:object-id@1;property-id:bibliography-property-id@5;language-id:language-id@6", 7, "-", false},
        {"location-class", "class", "0:key-type@0;type:location-type@1;object-name:object-name@2", 2, "object-ref", true},
        {"location-object", "object", "0:key-type@0;object-id:object-id@1;property-id:location-property-id@5;language-id:language-id@6", 7, "-", false},
        {"phil-comment-class", "class", "0:key-type@0;object-name:object-name@1", 1, "object-ref", true},
        {"phil-comment-object", "object", "0:key-type@0;object-id:object-id@1;property-id:comment-property-id@5;language-id:language-id@6", 7, "text-multiline", false},
        {"hist-comment-class", "class", "0:key-type@0;type:hist-comment-type@1;object-name:object-name@2", 2, "object-ref", true},
        {"hist-comment-object", "object", "0:key-type@0;object-id:object-id@1;property-id:comment-property-id@5;language-id:language-id@6", 7, "-", false},
        {"text-book", "book", "0:key-type@0;object-number:u32@1", 5, "object-ref", false},
        {"text-letter", "letter", "0:key-type@0;book-id:object-id@1;object-number:u32@5", 9, "object-ref", false},
        {"text-content", "content", "0:key-type@0;letter-id:object-id@1", 5, "text-annotated", false},
        {"text-comment", "comment", "0:key-type@0;letter-id:object-id@1;object-id:object-id@5;language-id:language-id@9", 10, "text-multiline", false},
        {"text-metadata", "metadata", "0:key-type@0;letter-id:object-id@1;property-id:text-property-id@5;language-id:language-id@6", 7, "-", false},
        {"text-translation", "translation", "0:key-type@0;letter-id:object-id@1;language-id:language-id@5", 6, "text-multiline", false},
        {"intro-class", "class", "0:key-type@0;object-name:object-name@1", 1, "object-ref", true},
        {"intro-object", "object", "0:key-type@0;object-id:object-id@1;property-id:intro-property-id@5;language-id:language-id@6", 7, "-", false},
    };
    // As with the declared types, a row's position is its index, and here it also fixes the type
    // byte: the first row is the key type 1.
    int index = 0;
    for (const Row &r : rows) {
        QTest::newRow(r.full) << index++ << QString::fromLatin1(r.full) << QString::fromLatin1(r.shortName)
                              << QString::fromLatin1(r.layout) << r.fullSize << QString::fromLatin1(r.valueType)
                              << r.variable;
    }
}

void tst_Schema::keyDecls()
{
    QFETCH(int, index);
    QFETCH(QString, fullName);
    QFETCH(QString, shortName);
    QFETCH(QString, layout);
    QFETCH(int, fullSize);
    QFETCH(QString, valueType);
    QFETCH(bool, variableSize);

    const KeyDecl *d = keyDeclAt(&metaSpec, quint32(index));
    // keyDeclAt gives null for an index past the end, so the pointer is tested before it is read.
    QVERIFY(d);
    QCOMPARE(int(d->index), index);
    QCOMPARE(text(d->fullName), fullName);
    QCOMPARE(text(d->name), shortName);
    QCOMPARE(fieldLayout(d), layout);
    QCOMPARE(int(d->fullSize), fullSize);
    QCOMPARE(valueTypeText(d->valueType), valueType);
    QCOMPARE(d->variableSize, variableSize);
    // Declarations in this schema stand alone: none can be extended and none has sub-keys, in
    // keeping with all 18 being roots.
    QVERIFY(!d->extensible);
    QCOMPARE(d->nSubKeys, 0u);
}

// Invariants the key encoding relies on, for every declaration.
void tst_Schema::keyDeclInvariants()
{
    // Valid indexes run from 0 to 17, so 18 is the first that has to give null.
    QCOMPARE(keyDeclAt(&metaSpec, 18), nullptr);
    for (quint32 i = 0; i < metaSpec.nKeyDecls; ++i) {
        const KeyDecl *d = metaSpec.keyDecls[i];
        const QByteArray who = d->fullName;
        QVERIFY2(d->nFields >= 2, who);
        // Field 0 is the constant key-type byte naming the declaration itself.
        QVERIFY2(d->fields[0].type == &declType_KeyType, who);
        QVERIFY2(d->fields[0].fixedDecl == d, who);
        // The type byte is the index plus one, which leaves 0 free to start no key. text-letter at
        // index 11 starts with 12, or 0c in hex.
        QCOMPARE(constantValue(d->fields[0]), quint64(i) + 1);
        QCOMPARE(QByteArray(d->fields[0].name), QByteArray("0"));
        // Running sum of the field sizes, which is where the next field must begin. For
        // person-object the fields begin at 0, 1, 5 and 6, and the sum ends at 7, its fullSize.
        quint32 offset = 0;
        for (quint32 f = 0; f < d->nFields; ++f) {
            const KeyField &field = d->fields[f];
            // The field number is recorded twice, and both copies have to match the place in the
            // array.
            QVERIFY2(field.index == f && field.indexAgain == f, who);
            QVERIFY2(field.offset == offset, qPrintable(QStringLiteral("%1 field %2 offset").arg(d->fullName).arg(f)));
            // Only field 0 is a constant; the other fields carry data and may not point to a
            // declaration.
            QVERIFY2(f == 0 || !field.fixedDecl, who);
            const bool flex = field.type->kind == TypeKind::FlexString;
            // A flex-string adds 0 to the sum, so a field after it would be given the same offset
            // and could not be found from the table.
            QVERIFY2(!flex || f + 1 == d->nFields, "a flex-string must be the last field");
            offset += field.type->size;
        }
        QVERIFY2(d->fullSize == offset, who);
        // Since a flex-string can stand only in last place, the last field alone tells whether
        // keys of this declaration vary in length.
        const bool lastIsFlex = d->fields[d->nFields - 1].type->kind == TypeKind::FlexString;
        QVERIFY2(d->variableSize == lastIsFlex, who);
    }
}

void tst_Schema::keyDeclForTypeByte_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<const KeyDecl *>("expected");
    // The cast gives the null the exact type of the column, which QtTest requires; a bare nullptr
    // has a type of its own.
    QTest::newRow("0 starts no key") << 0 << static_cast<const KeyDecl *>(nullptr);
    QTest::newRow("1 person-class") << 1 << &keyDecl_PersonClass;
    QTest::newRow("12 text-letter") << 12 << &keyDecl_TextLetter;
    QTest::newRow("14 text-comment") << 14 << &keyDecl_TextComment;
    QTest::newRow("18 intro-object") << 18 << &keyDecl_IntroObject;
    QTest::newRow("19 beyond") << 19 << static_cast<const KeyDecl *>(nullptr);
    QTest::newRow("255 beyond") << 255 << static_cast<const KeyDecl *>(nullptr);
    // 257 cut down to one byte would be 1 and find person-class, so the lookup has to compare the
    // number in full width.
    QTest::newRow("257 wraps to nothing") << 257 << static_cast<const KeyDecl *>(nullptr);
}

void tst_Schema::keyDeclForTypeByte()
{
    QFETCH(int, byte);
    QFETCH(const KeyDecl *, expected);
    // Qualified for the same reason as getMetaSpec: the slot hides the function it tests.
    QCOMPARE(spec::keyDeclForTypeByte(metaSpec.rootKeyDecls, metaSpec.nRootKeyDecls, quint64(byte)), expected);
}

// "members" names the outer members only, while "nFields" counts nested ones as well:
// text-annotated has 2 outer members and 7 inside comments, which makes 9.
void tst_Schema::valueTypes_data()
{
    QTest::addColumn<const ValueType *>("type");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<int>("nFields");
    QTest::addColumn<QList<int>>("descriptor");

    // descriptor: the two counts, then the descriptors' words.
    QTest::newRow("text-line") << &valueType_TextLine << QStringList{"text"} << 1 << QList<int>{1, 0, 0, 1, 0, 1, 0, 1, 0};
    QTest::newRow("text-multiline") << &valueType_TextMultiline << QStringList{"text"} << 1 << QList<int>{0, 1, 0, 0, 0, 1, 0, 1, 1};
    // These expectations equal those of text-line, so the shape of a value type does not identify
    // it; its record does.
    QTest::newRow("text-dummy") << &valueType_TextDummy << QStringList{"text"} << 1 << QList<int>{1, 0, 0, 1, 0, 1, 0, 1, 0};
    QTest::newRow("text-annotated") << &valueType_TextAnnotated << QStringList{"comments", "text"} << 9
                                    << QList<int>{1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1};
    // Four outer members out of 12 fields leave 8 in nested records; dummy2 below has 3 out of 14
    // and so 11 nested.
    QTest::newRow("dummy") << &valueType_Dummy << QStringList{"rec", "b", "row-a", "row-b"} << 12
                           << QList<int>{3, 1, 0, 1, 8, 1, 0, 2, 0, 1, 2, 4, 1, 5, 2, 0, 3, 0, 16, 1, 7, 4, 0};
    QTest::newRow("dummy2") << &valueType_Dummy2 << QStringList{"row", "a", "b"} << 14
                            << QList<int>{3, 0, 0, 2, 340, 1, 3, 2, 0, 2, 1, 8, 1, 1, 2, 0};
    QTest::newRow("object-ref") << &valueType_ObjectRef << QStringList{"id"} << 1 << QList<int>{1, 0, 0, 1, 4, 0, 0, 1, 0};
    QTest::newRow("person-sex") << &valueType_PersonSex << QStringList{"sex"} << 1 << QList<int>{1, 0, 0, 1, 1, 0, 0, 1, 0};
}

void tst_Schema::valueTypes()
{
    QFETCH(const ValueType *, type);
    QFETCH(QStringList, members);
    QFETCH(int, nFields);
    QFETCH(QList<int>, descriptor);

    QCOMPARE(int(type->nFields), nFields);
    // The run covers the outer members and stops before nested fields, so its count is below
    // nFields for a type with records inside.
    const MemberRun run = valueMembers(type);
    QStringList got;
    for (quint32 i = 0; i < run.count; ++i)
        got << nameText(run[i].name);
    QCOMPARE(got, members);

    // Puts the two counts and then the words of each record into one flat list, the layout of the
    // rows, so a record too many or too few also fails.
    QList<int> gotDescriptor{int(type->descriptionCountA), int(type->descriptionCountB)};
    for (quint32 r = 0; r < type->nRecords; ++r) {
        for (quint32 w : type->records[r].words)
            gotDescriptor << int(w);
    }
    QCOMPARE(gotDescriptor, descriptor);
}

// Each record member's run starts at its firstChild, every field of the run
// carries that group, and every nested field belongs to exactly one run.
void tst_Schema::nestedRecordRuns()
{
    for (quint32 v = 0; v < metaSpec.nValueTypes; ++v) {
        const ValueType *vt = metaSpec.valueTypes[v];
        const QByteArray who = nameText(vt->name).toLatin1();
        // Counts for each field the runs it appears in. The outer members are entered first and
        // take the lowest indexes.
        QVector<int> owners(int(vt->nFields), 0);
        for (quint32 i = 0; i < valueMembers(vt).count; ++i)
            owners[int(i)]++;
        for (quint32 f = 0; f < vt->nFields; ++f) {
            const ValueField &field = vt->fields[f];
            // firstChild can use 0 for "no nested record" because field 0 is an outer member and
            // cannot start a nested run. A field has either a type or nested members, not both.
            QVERIFY2(field.firstChild == 0 || !field.type, who);
            if (field.firstChild == 0) {
                QVERIFY2(field.type, who);
                // A plain field gives an empty run, so code that walks members can ask for them
                // without testing the field first.
                QVERIFY2(recordMembers(vt, field).count == 0, who);
                continue;
            }
            const MemberRun run = recordMembers(vt, field);
            QVERIFY2(run.count > 0, who);
            // The run points into the type's own field array and is no copy, which is why
            // addresses can be compared.
            QVERIFY2(run.first == vt->fields + field.firstChild, who);
            for (quint32 m = 0; m < run.count; ++m) {
                QVERIFY2(run[m].group == field.firstChild, who);
                owners[int(field.firstChild + m)]++;
            }
        }
        // 0 would mean a field no run reaches, 2 a field claimed twice. In text-annotated the
        // outer members take 0 and 1 and the run of comments takes 2 to 8, so each of the nine
        // counts once.
        for (int f = 0; f < owners.size(); ++f)
            QVERIFY2(owners[f] == 1, qPrintable(QStringLiteral("%1 field %2 in %3 runs").arg(QString::fromLatin1(who)).arg(f).arg(owners[f])));
    }

    // The annotation record: seven members in their order and widths.
    const MemberRun comments = recordMembers(&valueType_TextAnnotated, valueType_TextAnnotated.fields[0]);
    QStringList names;
    QList<const DeclType *> types;
    for (quint32 m = 0; m < comments.count; ++m) {
        names << nameText(comments[m].name);
        types << comments[m].type;
    }
    QCOMPARE(names, (QStringList{"pbegin", "wbegin", "pend", "wend", "punc", "type", "id"}));
    QCOMPARE(types, (QList<const DeclType *>{&declType_U32, &declType_U32, &declType_U32, &declType_U32,
                                             &declType_OptionPunc, &declType_AnnotatedType, &declType_ObjectId}));
    QCOMPARE(valueType_TextAnnotated.fields[0].count, 0u);
    // The members' widths added up without alignment padding: four u32 make 16, two one-byte
    // options 2 and the object id 4, together 22.
    QCOMPARE(valueType_TextAnnotated.fields[0].elementSize, 22u);
}

// "fields" holds a key's field values in order, starting with the type byte; an object name stands
// as 0. A list shorter than the declaration stands for a prefix of a key.
void tst_Schema::valueTypeRule_data()
{
    QTest::addColumn<const KeyDecl *>("decl");
    QTest::addColumn<QList<quint64>>("fields");
    QTest::addColumn<const ValueType *>("expected");

    // Typed names for the expected results, so that the null too has the pointer type the column
    // needs.
    const ValueType *none = nullptr;
    const ValueType *line = &valueType_TextLine;
    const ValueType *multi = &valueType_TextMultiline;
    const ValueType *ref = &valueType_ObjectRef;
    using F = QList<quint64>;

    QTest::newRow("no declaration") << static_cast<const KeyDecl *>(nullptr) << F{} << none;

    // Class, book and letter keys: no enum decides, the declaration's own type.
    QTest::newRow("person-class") << &keyDecl_PersonClass << F{1, 0} << ref;
    QTest::newRow("person-class key-type only") << &keyDecl_PersonClass << F{1} << ref;
    // The class type is an enumeration as well, but it names no value type and has no default, so
    // the declaration's own object-ref applies.
    QTest::newRow("bibliography-class sources") << &keyDecl_BibliographyClass << F{3, 1, 0} << ref;
    QTest::newRow("location-class region") << &keyDecl_LocationClass << F{5, 2, 0} << ref;
    QTest::newRow("phil-comment-class") << &keyDecl_PhilCommentClass << F{7, 0} << ref;
    QTest::newRow("hist-comment-class misc") << &keyDecl_HistCommentClass << F{9, 7, 0} << ref;
    QTest::newRow("text-book") << &keyDecl_TextBook << F{11, 3} << ref;
    QTest::newRow("text-letter") << &keyDecl_TextLetter << F{12, 3, 4} << ref;
    QTest::newRow("intro-class") << &keyDecl_IntroClass << F{17, 0} << ref;

    // Person properties: override or default, never the language field.
    QTest::newRow("person sex override") << &keyDecl_PersonObject << F{2, 7, 3, 2} << &valueType_PersonSex;
    // Property 2 is name, which has no value type of its own, so the default of
    // person-property-id, text-line, is used.
    QTest::newRow("person name default") << &keyDecl_PersonObject << F{2, 7, 2, 1} << line;
    QTest::newRow("person property null") << &keyDecl_PersonObject << F{2, 7, 0, 1} << line;
    // 26 is one past the 25 properties. For the choice of a value type it counts like null and
    // falls back to the default.
    QTest::newRow("person property out of range") << &keyDecl_PersonObject << F{2, 7, 26, 1} << line;
    QTest::newRow("person biography") << &keyDecl_PersonObject << F{2, 7, 25, 2} << multi;
    // The language is missing, but the property is there and already decides.
    QTest::newRow("person property prefix") << &keyDecl_PersonObject << F{2, 7, 3} << &valueType_PersonSex;
    // Now the property is missing too, and person-object names no value type itself, so the result
    // is null.
    QTest::newRow("person two fields") << &keyDecl_PersonObject << F{2, 7} << none;

    QTest::newRow("bibliography expansion") << &keyDecl_BibliographyObject << F{4, 1, 1, 1} << line;
    QTest::newRow("bibliography link") << &keyDecl_BibliographyObject << F{4, 1, 2, 2} << line;
    QTest::newRow("location name") << &keyDecl_LocationObject << F{6, 1, 2, 1} << line;
    QTest::newRow("location description") << &keyDecl_LocationObject << F{6, 1, 10, 1} << multi;

    // The property enumeration decides before the declaration's own type.
    QTest::newRow("phil-comment alias") << &keyDecl_PhilCommentObject << F{8, 1, 1, 1} << line;
    QTest::newRow("phil-comment content") << &keyDecl_PhilCommentObject << F{8, 1, 2, 1} << multi;
    // As short as the person prefix with two fields, yet it has a result, because
    // phil-comment-object names text-multiline itself.
    QTest::newRow("phil-comment two fields") << &keyDecl_PhilCommentObject << F{8, 1} << multi;
    QTest::newRow("hist-comment sources") << &keyDecl_HistCommentObject << F{10, 1, 3, 2} << line;
    QTest::newRow("hist-comment content") << &keyDecl_HistCommentObject << F{10, 1, 2, 2} << multi;

    QTest::newRow("text-content") << &keyDecl_TextContent << F{13, 5} << &valueType_TextAnnotated;
    QTest::newRow("text-comment") << &keyDecl_TextComment << F{14, 5, 6, 1} << multi;
    QTest::newRow("metadata summary") << &keyDecl_TextMetadata << F{15, 5, 1, 1} << multi;
    QTest::newRow("metadata date") << &keyDecl_TextMetadata << F{15, 5, 2, 1} << line;
    QTest::newRow("metadata date-comment") << &keyDecl_TextMetadata << F{15, 5, 3, 2} << multi;
    // Property 0 falls back to the default text-line; the same 0 gives nothing for intro-object,
    // whose enumeration has no default.
    QTest::newRow("metadata null property") << &keyDecl_TextMetadata << F{15, 5, 0, 2} << line;
    // The only enumeration in this key is the language, which names no value type, so the
    // declaration decides.
    QTest::newRow("translation") << &keyDecl_TextTranslation << F{16, 5, 2} << multi;

    // The introduction's enumeration has no default.
    QTest::newRow("intro title") << &keyDecl_IntroObject << F{18, 1, 1, 1} << line;
    QTest::newRow("intro text") << &keyDecl_IntroObject << F{18, 1, 2, 2} << multi;
    QTest::newRow("intro property null") << &keyDecl_IntroObject << F{18, 1, 0, 1} << none;
    QTest::newRow("intro property out of range") << &keyDecl_IntroObject << F{18, 1, 3, 1} << none;
}

void tst_Schema::valueTypeRule()
{
    QFETCH(const KeyDecl *, decl);
    QFETCH(QList<quint64>, fields);
    QFETCH(const ValueType *, expected);
    // valueTypeOf takes a pointer and a count, which the vector supplies. For the row without a
    // declaration the vector is empty and the count 0.
    const std::vector<quint64> values(fields.begin(), fields.end());
    const ValueType *got = valueTypeOf(decl, values.data(), quint32(values.size()));
    // Compared through QVERIFY2 so that a failure names the two value types; QCOMPARE would have
    // only addresses to show.
    QVERIFY2(got == expected, qPrintable(QStringLiteral("got %1, expected %2").arg(valueTypeText(got), valueTypeText(expected))));
}

// The test class is defined in this source file, so the code moc generates for it has to be
// included below, after the class.
QTEST_APPLESS_MAIN(tst_Schema)
#include "tst_schema.moc"
