#include "datafileloaders_v1_0.h"
#include "datafilewriters_v1_0.h"
#include "editionfixture.h"
#include "keyeditor.h"
#include "keys_v1_0.h"
#include "linesharing.h"
#include "memoryfrontend.h"
#include "spec_v1_0.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace spec::v1_0;
using namespace spec::v1_0::anon_value;

// Each file kind written from a store and loaded back must give the entries
// it was written from, without a directory in between.
class tst_DataFileLoaders : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void repeatedShortLinesShareOneText_data() { roundTrip_data(); }
    void repeatedShortLinesShareOneText();
    void linesOfEqualHashStayApart();
    void replacedLinesAreLetGo();
    void sectionsUnderOneKeyMakeOneEntry_data();
    void sectionsUnderOneKeyMakeOneEntry();
    void everyHeaderIdentifierNamesOneValue();
};

namespace {

const quint64 objectId = 7;
const quint32 firstAnnotationId = 101;

// Where the properties file of an object of `category` goes; only a
// person's has a sex.
PropertyTarget objectTarget(const ObjectKeys &category)
{
    return {category.objectDecl, category.propertyEnum, &category == &personKeys, "object", "(internal error)"};
}

// Gives the value a text (or a sex) that tells it from every other value.
// Lines end in carriage returns too: the readers take one before a line
// feed as part of the line end, so the writers must keep them.
void fillValue(spec::Value *value, const QString &tag)
{
    const spec::ValueType *type = value->valueType();
    if (type == &valueType_TextLine)
        static_cast<value_TextLine *>(value)->text = QStringLiteral("line of %1\r").arg(tag);
    else if (type == &valueType_TextMultiline)
        static_cast<value_TextMultiline *>(value)->text =
            QStringList{QStringLiteral("first of ") + tag, QStringLiteral("Zweite – %1\r\r").arg(tag),
                        QStringLiteral("last of ") + tag};
    else if (type == &valueType_PersonSex)
        static_cast<value_PersonSex *>(value)->sex = 2;
}

// Every property of the object `objectId` in English, every other one in
// German too, and the first also without a language.
void fillProperties(MemoryFrontend &store, const spec::KeyDecl *objectDecl)
{
    const spec::DeclType *propertyEnum = objectDecl->fields[propertyField].type;
    for (quint64 position = 0; position < propertyEnum->nEnumValues; ++position) {
        for (quint64 language : {quint64(0), quint64(1), quint64(2)}) {
            if ((language == 0 && position > 0) || (language == 2 && position % 2 == 1))
                continue;
            const QByteArray key = propertyKey(objectDecl, objectId, position + 1, language);
            fillValue(store.value(key, true), QStringLiteral("%1/%2").arg(position).arg(language));
        }
    }
}

value_TextAnnotated *content(MemoryFrontend &store)
{
    return store.typedValue<value_TextAnnotated>(contentKey(objectId), true);
}

void fillTranslation(MemoryFrontend &store)
{
    for (quint64 language : {1, 2}) {
        fillValue(store.value(translationKey(objectId, language), true), QStringLiteral("translation %1").arg(language));
    }
}

// Two annotations of record type `type`, one commented in both languages,
// one in German only.
void fillAnnotations(MemoryFrontend &store, quint8 type)
{
    value_TextAnnotated *text = content(store);
    for (quint32 index = 0; index < 2; ++index) {
        Annotation annotation;
        annotation.pbegin = 1 + index;
        annotation.wbegin = 2;
        annotation.pend = 3 + index;
        annotation.wend = 4;
        annotation.punc = quint8(index == 0 ? OptionPunc_exclude : OptionPunc_include);
        annotation.type = type;
        annotation.id = firstAnnotationId + index;
        text->comments.append(annotation);
        for (quint64 language = 1 + index; language <= 2; ++language) {
            fillValue(store.value(commentKey(objectId, annotation.id, language), true),
                      QStringLiteral("comment %1/%2").arg(annotation.id).arg(language));
        }
    }
}

// Fills `store` with what the letter file `file` holds and returns its bytes.
QByteArray writeLetterFile(MemoryFrontend &store, const LetterFile &file)
{
    switch (file.slot) {
    case metadataSlot:
        fillProperties(store, &keyDecl_TextMetadata);
        return propertiesFileBytes(store, &keyDecl_TextMetadata, objectId, false);
    case translationSlot:
        fillTranslation(store);
        return translationFileBytes(store, objectId);
    case contentSlot:
        content(store)->text = QStringList{QStringLiteral("Erste Zeile"), QString(), QStringLiteral("third line\r"),
                                           QStringLiteral("a line of more than forty characters, seldom repeated")};
        return contentFileBytes(content(store)->text);
    default:
        fillAnnotations(store, quint8(file.slot + 1));
        return annotationFileBytes(store, objectId, content(store)->comments, file.slot + 1);
    }
}

// The entries and the content a load made, one line each in key order, as
// editionfixture::describeStore describes a store.
QStringList describeLoaded(const std::vector<ParsedEntry> &entries, const value_TextAnnotated &loadedContent)
{
    QMap<QByteArray, QString> lines;
    for (const ParsedEntry &entry : entries) {
        const QByteArray key = entry.key.toByteArray();
        if (lines.contains(key))
            return {QStringLiteral("two entries under one key: ") + editionfixture::describeEntry(key, entry.value.get())};
        lines.insert(key, editionfixture::describeEntry(key, entry.value.get()));
    }
    if (!loadedContent.text.isEmpty() || !loadedContent.comments.isEmpty()) {
        lines.insert(contentKey(objectId), editionfixture::describeEntry(contentKey(objectId), &loadedContent));
    }
    return lines.values();
}

} // namespace

void tst_DataFileLoaders::roundTrip_data()
{
    QTest::addColumn<int>("category");     // into objectCategories, or -1 for a letter file
    QTest::addColumn<int>("letterFile");   // into letterFiles()

    for (int category = 0; category < int(objectCategories.size()); ++category) {
        const QString name = KeyEditor(objectCategories[size_t(category)]->objectDecl).typeName();
        QTest::newRow(qPrintable(name)) << category << -1;
    }
    for (int index = 0; index < int(letterFiles().size()); ++index)
        QTest::newRow(qPrintable(QStringLiteral("letter ") + letterFiles()[size_t(index)].name)) << -1 << index;
}

namespace {

// What one file of the table row gives when loaded: its entries and, for a
// letter file, what it adds to the letter's content.
struct Loaded
{
    QByteArray writtenBytes;
    QStringList written;        // the source store, described
    bool refused = true;
    std::vector<ParsedEntry> entries;
    value_TextAnnotated content;
};

// Writes the file of row (`category`, `letterFile`) from a store filled for
// it and loads the bytes `times` times.
std::vector<Loaded> writeAndLoad(int category, int letterFile, int times)
{
    MemoryFrontend source(&metaSpec);
    QByteArray bytes;
    DataFileKind kind = DataFileKind::Properties;
    PropertyTarget target;
    if (category >= 0) {
        target = objectTarget(*objectCategories[size_t(category)]);
        fillProperties(source, target.objectDecl);
        bytes = propertiesFileBytes(source, target.objectDecl, objectId, target.withSex);
    } else {
        const LetterFile &file = letterFiles()[size_t(letterFile)];
        kind = file.kind;
        target = file.target;
        bytes = writeLetterFile(source, file);
    }
    std::vector<Loaded> loads(static_cast<size_t>(times));
    for (Loaded &loaded : loads) {
        loaded.writtenBytes = bytes;
        loaded.written = editionfixture::describeStore(source);
        ParsedFile parsed = parseDataFile(kind, bytes, target);
        loaded.refused = bool(parsed.refusal);
        if (category >= 0) {
            setEntryIds(parsed.entries, target.objectDecl, objectIdField, objectId);
            loaded.entries = std::move(parsed.entries);
        } else {
            quint64 nextId = firstAnnotationId;
            loaded.entries = letterFileEntries(parsed, letterFiles()[size_t(letterFile)].slot, objectId,
                                               [&nextId] { return nextId++; }, loaded.content);
        }
    }
    return loads;
}

// Every text line that `loaded` holds, in order.
QVector<QString> linesOf(const Loaded &loaded)
{
    QVector<QString> lines;
    for (const ParsedEntry &entry : loaded.entries) {
        const spec::Value *value = entry.value.get();
        if (value->valueType() == &valueType_TextLine)
            lines << static_cast<const value_TextLine *>(value)->text;
        else if (value->valueType() == &valueType_TextMultiline)
            lines << static_cast<const value_TextMultiline *>(value)->text.toVector();
    }
    return lines << loaded.content.text.toVector();
}

} // namespace

void tst_DataFileLoaders::roundTrip()
{
    QFETCH(int, category);
    QFETCH(int, letterFile);

    const Loaded loaded = std::move(writeAndLoad(category, letterFile, 1).front());
    QVERIFY2(!loaded.writtenBytes.isEmpty(), "nothing was written, so nothing would be compared");
    QVERIFY2(!loaded.refused, qPrintable(QStringLiteral("the loader refused what the writer wrote:\n")
                                         + QString::fromUtf8(loaded.writtenBytes)));
    const QStringList described = describeLoaded(loaded.entries, loaded.content);
    QVERIFY2(described == loaded.written, qPrintable(QStringLiteral("loaded:\n  %1\nwritten from:\n  %2")
                                                         .arg(described.join(QStringLiteral("\n  ")),
                                                              loaded.written.join(QStringLiteral("\n  ")))));
}

// The same short line in two files is kept once; a long one is not looked
// for again.
void tst_DataFileLoaders::repeatedShortLinesShareOneText()
{
    QFETCH(int, category);
    QFETCH(int, letterFile);

    const std::vector<Loaded> loads = writeAndLoad(category, letterFile, 2);
    const QVector<QString> first = linesOf(loads[0]);
    const QVector<QString> second = linesOf(loads[1]);
    QCOMPARE(second, first);
    for (int i = 0; i < first.size(); ++i) {
        if (first[i].isEmpty())
            continue;
        const bool shared = first[i].constData() == second[i].constData();
        const bool short_ = first[i].size() <= LineSharing::longestShared;
        QVERIFY2(shared == short_, qPrintable(QStringLiteral("\"%1\" is %2 in both loads")
                                                  .arg(first[i], shared ? QStringLiteral("one text")
                                                                        : QStringLiteral("two texts"))));
    }
}

// Two different short lines that share a hash: a table that took the one for
// the other would load a name or title as another file's. They are searched
// for here, with the hash the table uses, among random lines.
void tst_DataFileLoaders::linesOfEqualHashStayApart()
{
    QHash<uint, QString> byHash;
    QString first;
    QString second;
    QRandomGenerator random(1837);
    for (int i = 0; i < 10000000 && second.isEmpty(); ++i) {
        QString line = QStringLiteral("Ann ");
        for (int c = 0; c < 12; ++c)
            line += QChar(ushort('a' + random.bounded(26)));
        const uint hash = LineSharing::hashOf(QStringRef(&line));
        const auto found = byHash.constFind(hash);
        if (found == byHash.cend()) {
            byHash.insert(hash, line);
            continue;
        }
        first = *found;
        second = line;
    }
    QVERIFY2(!second.isEmpty(), "no two short lines of equal hash were found");
    QVERIFY(second.size() <= LineSharing::longestShared);

    // Met often enough, the first line holds its slot whatever the table held before.
    LineSharing &sharing = LineSharing::forThisThread();
    for (int i = 0; i < 20; ++i)
        QCOMPARE(sharing.share(QStringRef(&first)), first);
    QVERIFY2(sharing.share(QStringRef(&second)) == second,
             qPrintable(QStringLiteral("\"%1\" was shared as \"%2\", a line of the same hash").arg(second, first)));
    QCOMPARE(sharing.share(QStringRef(&first)), first);
}

// A line met once loses its slot to the next line met there, and the table
// lets go of its text then, or soon after: a table that held on to what it
// replaced would keep texts of closed editions alive.
void tst_DataFileLoaders::replacedLinesAreLetGo()
{
    LineSharing &sharing = LineSharing::forThisThread();
    const QString line = QStringLiteral("a line met once, 4711");
    const QString kept = sharing.share(QStringRef(&line));
    QVERIFY2(!kept.isDetached(), "the table does not hold the line it was given");
    // Enough lines met once that every slot is taken over many times.
    QRandomGenerator random(2203);
    for (int i = 0; i < 400000; ++i) {
        QString other = QStringLiteral("Bo ");
        for (int c = 0; c < 10; ++c)
            other += QChar(ushort('a' + random.bounded(26)));
        sharing.share(QStringRef(&other));
    }
    QVERIFY2(kept.isDetached(), "the table still holds a text it replaced long ago");
}

// Sections that differ in their property or in their language alone make
// entries of their own; a section under a key met before changes that
// entry's value in place. Entries come in the order their keys were first met.
void tst_DataFileLoaders::sectionsUnderOneKeyMakeOneEntry_data()
{
    QTest::addColumn<int>("letterFile");   // into letterFiles(), or -1 for a person's file
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("property, then language, then both again")
        << -1 << QByteArray("name [en]:\n\ta\nname [de]:\n\tb\ntitle [en]:\n\tc\nname [en]:\n\td\ntitle [de]:\n\te\n")
        << QStringList{"person-object 7 name en = 'd'", "person-object 7 name de = 'b'",
                       "person-object 7 title en = 'c'", "person-object 7 title de = 'e'"};
    QTest::newRow("properties against their order")
        << -1 << QByteArray("biography [de]:\n\ta\nalias [en]:\n\tb\nbiography [en]:\n\tc\nsex:\n\tf\n")
        << QStringList{"person-object 7 biography de = [a]", "person-object 7 alias en = 'b'",
                       "person-object 7 biography en = [c]", "person-object 7 sex (null) = sex 2"};
    QTest::newRow("no language and a language")
        << -1 << QByteArray("sex:\n\tf\nname [en]:\n\ta\nsex:\n\tm\n")
        << QStringList{"person-object 7 sex (null) = sex 1", "person-object 7 name en = 'a'"};
    int translation = 0;
    while (letterFiles()[size_t(translation)].slot != translationSlot)
        ++translation;
    QTest::newRow("translation")
        << translation << QByteArray("[de]:\n\ta\n[en]:\n\tb\n[de]:\n\tc\n")
        << QStringList{"text-translation 7 de = [c]", "text-translation 7 en = [b]"};
}

void tst_DataFileLoaders::sectionsUnderOneKeyMakeOneEntry()
{
    QFETCH(int, letterFile);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, entries);

    const bool person = letterFile < 0;
    const LetterFile *file = person ? nullptr : &letterFiles()[size_t(letterFile)];
    ParsedFile parsed = parseDataFile(person ? DataFileKind::Properties : file->kind, text,
                                      person ? objectTarget(personKeys) : file->target);
    QVERIFY2(!parsed.refusal, "the file was refused");
    setEntryIds(parsed.entries, person ? personKeys.objectDecl : &keyDecl_TextTranslation,
                person ? objectIdField : letterIdField, objectId);
    QStringList described;
    for (const ParsedEntry &entry : parsed.entries)
        described << editionfixture::describeEntry(entry.key.toByteArray(), entry.value.get());
    QCOMPARE(described, entries);
}

// A property or language is looked up from where the last one was found, which
// gives the same answer only while no identifier stands for two values.
void tst_DataFileLoaders::everyHeaderIdentifierNamesOneValue()
{
    std::vector<const spec::DeclType *> types{&declType_LanguageId, &declType_TextPropertyId};
    for (const ObjectKeys *category : objectCategories)
        types.push_back(category->propertyEnum);
    for (const spec::DeclType *type : types) {
        QSet<QByteArray> ids;
        for (quint32 i = 0; i < type->nEnumValues; ++i) {
            const QByteArray id(type->enumValues[i].id);
            QVERIFY2(!ids.contains(id), qPrintable(QStringLiteral("\"%1\" names two values of %2")
                                                       .arg(QString::fromLatin1(id), QString::fromLatin1(type->fullName))));
            ids.insert(id);
        }
    }
}

QTEST_GUILESS_MAIN(tst_DataFileLoaders)
#include "tst_datafileloaders.moc"
