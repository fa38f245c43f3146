// The search itself, called directly on a copy of the sample edition with a
// few values holding "quokka": which values a query finds and in which
// order, what an empty search text lists, that nothing is created, the
// annotation records it passes over, and the matcher on its own.
#include "dirfrontend_v1_0.h"
#include "exception.h"
#include "keyeditor.h"
#include "modaldriver.h"
#include "search/editionsearch.h"
#include "search/textmatcher.h"
#include "searchfixture.h"
#include "shell/centralwidget.h"
#include "testenvironment.h"
#include "tree/dataitem.h"
#include "tree/letteritem.h"
#include "tree/textrootitem.h"
#include "values_v1_0.h"

#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

using namespace spec::v1_0;
using namespace spec::v1_0::anon_value;
using searchfixture::keyOf;
using searchfixture::row;
using searchfixture::treeItemLabelled;

namespace {

// Flattens each hit to one string of four fields parted by "|": object title, language, label and
// value, as in "Zeno Marker|en|Name:|Zeno Quokka". Comparing two such lists checks content, order
// and duplicates at once. The filters below index the same fields as f[0] to f[3].
QStringList rows(const QVector<SearchHit> &hits)
{
    QStringList result;
    for (const SearchHit &hit : hits)
        result << row(hit);
    return result;
}

// The number of values an empty search text must list, counted from the
// store alone: every text value under a property key of a searched object
// kind, under a letter's metadata key, or under an annotation's comment key.
int searchableValueCount(SyncFrontend *store)
{
    // Declarations are compared by address, so a key counts only if its editor reports one of
    // these very objects. A letter's content, stored under keyDecl_TextContent, is not among them.
    const QVector<const spec::KeyDecl *> searched = {&keyDecl_PersonObject,      &keyDecl_LocationObject,
                                                     &keyDecl_BibliographyObject, &keyDecl_PhilCommentObject,
                                                     &keyDecl_HistCommentObject, &keyDecl_TextMetadata,
                                                     &keyDecl_TextComment};
    int count = 0;
    store->forEach([&](QByteArray key, spec::Value *value) {
        const KeyEditor editor(&metaSpec, key);
        // Both text classes count, whether the text is empty or not. A value of another class
        // under a searched key is left out.
        const bool text = dynamic_cast<value_TextLine *>(value) || dynamic_cast<value_TextMultiline *>(value);
        if (text && searched.contains(editor.decl()))
            ++count;
    });
    return count;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every run
// starts from its own edition. The tests rely on this: they add values, move or remove tree items
// and even store a value of the wrong class without undoing it.
class TestEditionSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void searches_data();
    void searches();
    void emptyTextListsEveryExistingValue();
    void annotationCategoriesAreFound_data();
    void annotationCategoriesAreFound();
    void annotationRecordsOfUnknownTypeArePassedOver();
    void valueOfAnotherClassThrows();
    void matcher_data();
    void matcher();
    void multiLineValues_data();
    void multiLineValues();
    void languagesInTheQueryOrder();
    void hitsFollowTheTreeOrder();
    void objectsOutsideTheTreeAreNotSearched();
    void annotationsFollowTheContentOrder();

private:
    // Owns the edition for one run. The two pointers below are taken from it in init() and may be
    // used only until cleanup().
    std::unique_ptr<searchfixture::QuokkaEdition> edition;
    EditorContext *context = nullptr;
    SyncFrontend *store = nullptr;
};

void TestEditionSearch::init()
{
    edition = std::make_unique<searchfixture::QuokkaEdition>();
    // The edition must be open before its context is asked for. On failure QVERIFY2 leaves init(),
    // and Qt Test then skips the test function, so no test works with pointers of an earlier run.
    QVERIFY2(edition->open(), "cannot copy the sample edition or write the fixture into it");
    context = edition->context();
    store = context->frontend;
}

void TestEditionSearch::cleanup()
{
    edition.reset();
}

// Each row is streamed in the order of the columns, and the column names and types must match the
// QFETCH lines in searches(). Changing a column means changing every row and that function.
void TestEditionSearch::searches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("regularExpression");
    QTest::addColumn<int>("categories");
    QTest::addColumn<QVector<int>>("languages");
    QTest::addColumn<QStringList>("expected");

    // Many expected lists are filtered from this full list, so their rows follow changes in the
    // fixture. The lists written out by hand have to be kept in step with it.
    const QStringList all = searchfixture::allQuokkaRows();
    const int every = int(allSearchCategories);
    // Languages in a query count from 0: 0 is "en" and 1 is "de", as the two single-language rows
    // below show. Keys count them from 1.
    const QVector<int> both{0, 1};
    using Fields = QStringList;
    // Applies the case rule to the value field alone. With "quokka" and case sensitivity, "Zeno
    // quokka" stays and "Zeno Quokka" goes. The inner lambda copies text and cs, so it does not
    // depend on the outer call's parameters.
    const auto valueHas = [&](const QString &text, Qt::CaseSensitivity cs) {
        return searchfixture::rowsWhere(all, [=](const Fields &f) { return f[3].contains(text, cs); });
    };

    QTest::newRow("plain, any case") << "quokka" << false << false << every << both << all;
    QTest::newRow("plain, upper case, any case") << "QUOKKA" << false << false << every << both << all;
    QTest::newRow("plain, case sensitive")
        << "quokka" << true << false << every << both << valueHas("quokka", Qt::CaseSensitive);
    // The text stands in one line only, yet the hit carries the whole value with both lines.
    QTest::newRow("plain, within one line of a multi-line value")
        << "second line" << false << false << every << both
        << QStringList{"Zeno Marker|en|Biography:|first quokka line\nsecond line"};
    // The doubled backslash hands the pattern a backslash and an n, which matches the line feed
    // between the joined lines. The matcher therefore has to see the value as one text, not line
    // by line.
    QTest::newRow("pattern across the lines of a multi-line value")
        << "quokka line\\nsecond" << false << true << every << both
        << QStringList{"Zeno Marker|en|Biography:|first quokka line\nsecond line"};
    // The anchor stands for the start of the value: "Quokka Bote" is found, "Zeno Quokka" is not.
    QTest::newRow("pattern anchored, any case")
        << "^quokka" << false << true << every << both
        << searchfixture::rowsWhere(all, [](const Fields &f) { return f[3].startsWith("quokka", Qt::CaseInsensitive); });
    // Case, both anchors and the alternation all have to hold. "quokka phil" and "quokka hist"
    // pass, while "quokka date" fails at the alternation.
    QTest::newRow("pattern, case sensitive")
        << "^[a-z]+ (phil|hist)$" << true << true << every << both
        << QStringList{"Marker Phil|en|Content:|quokka phil", "Marker Misc|de|Content:|quokka hist"};
    QTest::newRow("German only") << "quokka" << false << false << every << QVector<int>{1}
                                 << searchfixture::rowsWhere(all, [](const Fields &f) { return f[1] == "de"; });
    QTest::newRow("English only") << "quokka" << false << false << every << QVector<int>{0}
                                  << searchfixture::rowsWhere(all, [](const Fields &f) { return f[1] == "en"; });
    QTest::newRow("texts metadata only")
        << "quokka" << false << false << int(SearchTextsMetadata) << both
        << QStringList{"Liber I, Epistula 1|en|Topic:|Seeds; the quokka of Leukopyrgos",
                       "Liber II, Epistula 1|en|Date:|quokka date"};
    QTest::newRow("texts annotations only") << "quokka" << false << false << int(SearchTextsAnnotations) << both
                                            << QStringList{"Liber I, Epistula 1|en|Person:|Quokka Bote"};
    // Categories are flags and can be joined. They travel through the table as int and are turned
    // back into SearchCategories in searches(). "Marker Phil" is absent because philological
    // comments are a category of their own.
    QTest::newRow("persons and historical comments")
        << "quokka" << false << false << int(SearchPersons | SearchHistComments) << both
        << searchfixture::rowsWhere(all, [](const Fields &f) {
               return QStringList({"Anna Marker", "Zeno Marker", "Marker Misc"}).contains(f[0]);
           });
    // An empty choice means nothing is searched; it is not read as "no restriction". The same
    // holds for the empty language list in the next row.
    QTest::newRow("no category") << "quokka" << false << false << 0 << both << QStringList();
    QTest::newRow("no language") << "quokka" << false << false << every << QVector<int>() << QStringList();
    // The open parenthesis makes the pattern invalid. The search must then return an empty list
    // without throwing.
    QTest::newRow("invalid pattern") << "(quokka" << false << true << every << both << QStringList();
    QTest::newRow("object names are not searched") << "Namesake" << false << false << every << both << QStringList();
    QTest::newRow("introduction sections are not searched")
        << "quokka intro" << false << false << every << both << QStringList();
}

void TestEditionSearch::searches()
{
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, regularExpression);
    QFETCH(int, categories);
    QFETCH(QVector<int>, languages);
    QFETCH(QStringList, expected);

    // Hidden items (the tree's filter) are searched all the same.
    for (const char *label : {"Zeno Marker", "Epistula 1"})
        treeItemLabelled(context->treeWidget, label)->setHidden(true);
    // Taken before the search because reading a value with the creating flag set would add it to
    // the store. Equal counts afterwards show that the search only looked up what exists.
    const int count = store->count();
    SearchQuery query;
    query.text = text;
    query.caseSensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    query.regularExpression = regularExpression;
    query.categories = SearchCategories(categories);
    query.languages = languages;
    QCOMPARE(rows(searchEdition(*context, query)), expected);
    QVERIFY2(store->count() == count, "the search created values in the store");
}

void TestEditionSearch::emptyTextListsEveryExistingValue()
{
    const int count = store->count();
    // The default query has an empty text. The count it is compared with filters by neither
    // category nor language, so the defaults have to cover all the searched categories and both
    // languages.
    const QVector<SearchHit> hits = searchEdition(*context, SearchQuery());
    QVERIFY2(store->count() == count, "the empty search created values in the store");
    QCOMPARE(hits.size(), searchableValueCount(store));
    QVERIFY2(!rows(hits).contains("Quokka Namesake|en|ID Alias:|"), "a missing value was listed");

    // A value that exists with an empty text is listed; the search still creates none.
    const auto *namesake = dynamic_cast<DataItem *>(treeItemLabelled(context->treeWidget, "Quokka Namesake"));
    // The final true creates the missing value, here with an empty text. In the key, property 1 is
    // the ID Alias and language 1 is English, which gives the row "Quokka Namesake|en|ID Alias:|"
    // expected below.
    store->value(keyOf(&keyDecl_PersonObject, {namesake->id, 1, 1}), true);
    const QStringList after = rows(searchEdition(*context, SearchQuery()));
    QCOMPARE(after.size(), hits.size() + 1);
    QVERIFY2(after.contains("Quokka Namesake|en|ID Alias:|"), "the empty value was not listed");
    // The one added value is the test's own, so neither of the two searches created another.
    QCOMPARE(store->count(), count + 1);
}

// Pairs each annotation type number with the label that a hit must show. The colon belongs to the
// label.
void TestEditionSearch::annotationCategoriesAreFound_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("property");
    QTest::newRow("historical comment") << 1 << "Historical Comment:";
    QTest::newRow("philological comment") << 2 << "Philological Comment:";
    QTest::newRow("person") << 3 << "Person:";
    QTest::newRow("location") << 4 << "Location:";
    QTest::newRow("paragraph") << 5 << "Paragraph:";
}

// The comment text of an annotation of each type is found, labelled with
// its type, in the language it is written in.
void TestEditionSearch::annotationCategoriesAreFound()
{
    QFETCH(int, type);
    QFETCH(QString, property);
    const auto *letter = dynamic_cast<DataItem *>(context->textRoot->child(1)->child(2));
    // The letter is picked by position, second group and third letter. This check reports a
    // changed order in the sample before the later comparisons fail in a less obvious way.
    QCOMPARE(itemTitle(context->textRoot->child(1)->child(2)), QStringLiteral("Liber II, Epistula 3"));
    const auto *content = store->typedValue<value_TextAnnotated>(keyOf(&keyDecl_TextContent, {letter->id}), false);
    QVERIFY(content);
    // Zero stands for "none found yet", so the loop keeps the first record of the wanted type and
    // ignores later ones.
    quint32 id = 0;
    for (const Annotation &record : content->comments) {
        if (record.type == type && id == 0)
            id = record.id;
    }
    QVERIFY2(id != 0, "the sample letter has no annotation of this type");
    // The last key part, 2, is German, hence "|de|" in the expected row. The comment is created if
    // it does not exist, and its lines are replaced if it does. The searched word stands in the
    // second line, but the hit shows both.
    store->typedValue<value_TextMultiline>(keyOf(&keyDecl_TextComment, {letter->id, quint64(id), 2}), true)->text =
        QStringList{QStringLiteral("first line"), QStringLiteral("the zebra")};

    SearchQuery query;
    query.text = QStringLiteral("zebra");
    query.categories = SearchTextsAnnotations;
    QCOMPARE(rows(searchEdition(*context, query)),
             QStringList{QStringLiteral("Liber II, Epistula 3|de|") + property + QStringLiteral("|first line\nthe zebra")});
    // Every category except the annotations. An empty result shows that the comment is not also
    // reached through another category.
    query.categories = allSearchCategories & ~SearchCategories(SearchTextsAnnotations);
    QCOMPARE(rows(searchEdition(*context, query)), QStringList());
}

void TestEditionSearch::annotationRecordsOfUnknownTypeArePassedOver()
{
    const auto *letter = dynamic_cast<DataItem *>(context->textRoot->child(0)->child(0));
    auto *content = store->typedValue<value_TextAnnotated>(keyOf(&keyDecl_TextContent, {letter->id}), false);
    QVERIFY(content);
    // Types 0 and 6 come only from a hand-edited file; 5 is a paragraph reference.
    for (quint8 type : {quint8(0), quint8(6), quint8(5)}) {
        Annotation record;
        record.pbegin = record.pend = record.wbegin = record.wend = 1;
        record.type = type;
        // A fresh id from the store gives each record a comment key of its own, so the texts
        // written below do not overwrite existing comments.
        record.id = quint32(store->acquireId(&declType_ObjectId));
        // Appending puts the new records behind the existing ones, so the paragraph hit is
        // expected after the "Person:" hit.
        content->comments.append(record);
        // All three records get a text that matches the query. Types 0 and 6 can therefore be
        // missing from the result only because of their type, not for want of a matching comment.
        auto *text = store->typedValue<value_TextMultiline>(keyOf(&keyDecl_TextComment, {letter->id, quint64(record.id), 1}), true);
        text->text = QStringList{QStringLiteral("quokka of type %1").arg(type)};
    }
    SearchQuery query;
    query.text = "quokka";
    query.categories = SearchTextsAnnotations;
    QVector<SearchHit> hits;
    // An unknown type must not end the search with an exception. Catching it here reports its
    // message as an ordinary test failure.
    try {
        hits = searchEdition(*context, query);
    } catch (const Exception &e) {
        QFAIL(qPrintable("the search threw: " + e.message));
    }
    QCOMPARE(rows(hits), QStringList({"Liber I, Epistula 1|en|Person:|Quokka Bote",
                                      "Liber I, Epistula 1|en|Paragraph:|quokka of type 5"}));
}

void TestEditionSearch::valueOfAnotherClassThrows()
{
    const auto *letter = dynamic_cast<DataItem *>(context->textRoot->child(0)->child(0));
    // A store that does not follow the schema: a line where the letter's content belongs.
    directoryStore(context)->insertValue(keyOf(&keyDecl_TextContent, {letter->id}), value_TextLine::create());
    SearchQuery query;
    query.categories = SearchTextsMetadata;
    // A metadata search has to work although the letter's content has the wrong class. It must
    // return hits and must not throw, since nothing here would catch it.
    QVERIFY2(!searchEdition(*context, query).isEmpty(), "the metadata do not read the content");
    query.categories = allSearchCategories;
    // Stays empty if the search does not throw, so the comparison at the end fails in that case
    // too.
    QString message;
    try {
        searchEdition(*context, query);
    } catch (const FrontendException &e) {
        message = e.message;
    }
    QCOMPARE(message, QStringLiteral("invalid value type requested"));
}

void TestEditionSearch::matcher_data()
{
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("regularExpression");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("matches");

    QTest::newRow("empty text in empty text") << "" << false << false << "" << true << true;
    QTest::newRow("empty pattern in empty text") << "" << false << true << "" << true << true;
    // As a pattern, "a.c" would match "abc". As plain text the dot stands only for itself.
    QTest::newRow("plain text is no pattern") << "a.c" << false << false << "abc" << true << false;
    // Case folding has to cover letters beyond ASCII: "Ä" must match "ä".
    QTest::newRow("plain, any case") << "ÄHREN" << false << false << "in ährenfeld" << true << true;
    QTest::newRow("plain, case sensitive") << "ÄHREN" << true << false << "in ährenfeld" << true << false;
    QTest::newRow("pattern, any case") << "^ä.r" << false << true << "Ährenfeld" << true << true;
    // Even though the text is exactly the searched character, an invalid pattern must not fall
    // back to a plain comparison.
    QTest::newRow("invalid pattern matches nothing") << "(" << false << true << "(" << false << false;
    // Patterns that make a backtracking matcher run for ages.
    QTest::newRow("nested stars") << "(a*)*b" << true << true << QString(40, 'a') << true << false;
    // The text has no "y", so the match must fail, but a backtracking matcher first tries the many
    // ways of splitting 40 letters into groups. The row expects a valid pattern and a plain "no
    // match", so the matcher has to finish.
    QTest::newRow("nested pluses") << "(x+x+)+y" << true << true << QString(40, 'x') << true << false;
}

void TestEditionSearch::matcher()
{
    QFETCH(QString, searchText);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, regularExpression);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(bool, matches);
    const TextMatcher matcher(searchText, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive, regularExpression);
    QCOMPARE(matcher.isValid(), valid);
    // Called for invalid patterns as well, so matches() has to answer false for them by itself,
    // without a prior check of isValid().
    QCOMPARE(matcher.matches(text), matches);
}

namespace {

// Returns the key of `property` (its identifier) of the person `name` in
// `language` ("en" or "de").
QByteArray personPropertyKey(EditorContext *context, const QString &name, const QString &property,
                             const QString &language)
{
    const auto *person = dynamic_cast<DataItem *>(treeItemLabelled(context->treeWidget, name));
    KeyEditor key(&metaSpec, QByteArray());
    // The declaration is set first because the numbered parts that follow belong to it: 1 is the
    // object, 2 the property and 3 the language. The last two are given as text, such as
    // "biography" and "en", where keyOf takes numbers.
    key.setDecl(&keyDecl_PersonObject, false);
    // If no person has this label, the key is built with object id 0.
    key.typedSetUInt(&keyDecl_PersonObject, 1, person ? person->id : 0);
    key.setFromText(2, property);
    key.setFromText(3, language);
    return key.bytes();
}

// Case sensitivity, pattern mode and languages keep the defaults of SearchQuery. Callers that need
// others set them afterwards.
SearchQuery plainQuery(const QString &text, SearchCategories categories)
{
    SearchQuery query;
    query.text = text;
    query.categories = categories;
    return query;
}

// The letter "Liber I, Epistula 3", which has annotations of every type.
const DataItem *letterWithEveryType(EditorContext *context)
{
    return dynamic_cast<DataItem *>(context->textRoot->child(0)->child(2));
}

} // namespace

void TestEditionSearch::multiLineValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("regularExpression");
    QTest::addColumn<QStringList>("expected");
    const QString biography = "Zeno Marker|en|Biography:|first quokka line\nsecond line";
    const QString description = "Marker Land|de|Description:|The quokka\nlives here";
    // Nothing follows the last separator: a value without lines gives the same row as one with an
    // empty text.
    const QString empty = "Anna Marker|en|Biography:|";
    QTest::newRow("plain text holding the line break") << "line\nsecond" << false << false << QStringList{biography};
    // The line break is not treated as a space, so text typed with a space does not match across
    // it.
    QTest::newRow("plain text across the line break, no break in it") << "line second" << false << false << QStringList{};
    QTest::newRow("plain text in the second line, any case") << "LIVES HERE" << false << false << QStringList{description};
    QTest::newRow("plain text in the second line, case sensitive") << "Lives here" << true << false << QStringList{};
    // The dollar sign matches at the end of the whole value, not at each line's end. "quokka line"
    // ends the first line, but "second line" still follows.
    QTest::newRow("pattern ending a line but not the text") << "quokka line$" << false << true << QStringList{};
    QTest::newRow("pattern starting a line but not the text") << "^second" << false << true << QStringList{};
    QTest::newRow("pattern ending the text") << "lives here$" << false << true << QStringList{description};
    // White space in a pattern includes the line feed, so this one crosses the break between
    // "quokka" and "lives".
    QTest::newRow("pattern across the break") << "quokka\\s+lives" << false << true << QStringList{description};
    // The sample holds a description without lines too.
    QTest::newRow("pattern of the empty text: the value without lines")
        << "^$" << false << true << QStringList{empty, "Nebelmark|de|Description:|"};
}

void TestEditionSearch::multiLineValues()
{
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, regularExpression);
    QFETCH(QStringList, expected);
    // A multi-line value that exists without a single line.
    auto *lines = store->typedValue<value_TextMultiline>(
        personPropertyKey(context, "Anna Marker", "biography", "en"), true);
    // The call above creates the value if it is missing. Finding it without lines confirms that no
    // text was there before, which the "^$" row and the check at the end depend on.
    QVERIFY2(lines && lines->text.isEmpty(), "the person already had a biography");
    SearchQuery query = plainQuery(text, SearchPersons | SearchLocations);
    query.caseSensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    query.regularExpression = regularExpression;
    QCOMPARE(rows(searchEdition(*context, query)), expected);
    // Repeated for each row: the empty search text must list this value too, although it has no
    // line to compare.
    QVERIFY2(rows(searchEdition(*context, plainQuery(QString(), SearchPersons))).contains("Anna Marker|en|Biography:|"),
             "an empty search text does not list the value without lines");
}

void TestEditionSearch::languagesInTheQueryOrder()
{
    SearchQuery query = plainQuery("quokka", allSearchCategories);
    // German before English, the reverse of the order in the fixture's list.
    query.languages = {1, 0};
    QStringList expected = searchfixture::allQuokkaRows();
    // The German name row directly follows the English one, so exchanging the two gives the
    // expected list. The order of languages acts within one property; objects and properties keep
    // their places. The check below guards against an index of -1.
    const int english = expected.indexOf("Zeno Marker|en|Name:|Zeno Quokka");
    QVERIFY(english >= 0);
    expected.swapItemsAt(english, english + 1);
    QCOMPARE(rows(searchEdition(*context, query)), expected);
}

void TestEditionSearch::hitsFollowTheTreeOrder()
{
    // The objects are walked in the store's order; the hits still follow the tree.
    QTreeWidgetItem *zeno = treeItemLabelled(context->treeWidget, "Zeno Marker");
    QTreeWidgetItem *persons = zeno->parent();
    // The child's index is found first, then takeChild() detaches the item without deleting it,
    // and insertChild() hands it back to the tree. Zeno now stands before Anna while the store is
    // unchanged, so an order taken from the store would put Anna's hit first.
    persons->insertChild(0, persons->takeChild(persons->indexOfChild(zeno)));
    QCOMPARE(rows(searchEdition(*context, plainQuery("quokka", SearchPersons))),
             QStringList({"Zeno Marker|en|Name:|Zeno Quokka", "Zeno Marker|de|Name:|Zeno quokka",
                          "Zeno Marker|en|Biography:|first quokka line\nsecond line", "Anna Marker|de|Title:|QUOKKA"}));
}

// The search lists what the tree shows: an object whose item is gone gives no
// hit, though its values, between those of shown objects, are walked over.
void TestEditionSearch::objectsOutsideTheTreeAreNotSearched()
{
    QTreeWidgetItem *anna = treeItemLabelled(context->treeWidget, "Anna Marker");
    QTreeWidgetItem *epistula = treeItemLabelled(context->treeWidget, "Epistula 1");
    // takeChild() passes ownership to the caller. The two smart pointers keep the detached items
    // alive during the search and delete them when the function ends.
    std::unique_ptr<QTreeWidgetItem> annaGone(anna->parent()->takeChild(anna->parent()->indexOfChild(anna)));
    std::unique_ptr<QTreeWidgetItem> letterGone(epistula->parent()->takeChild(epistula->parent()->indexOfChild(epistula)));
    // Only the letter of "Liber I" is filtered out. "Liber II, Epistula 1" has the same item label
    // but is still in the tree, so its "quokka date" has to be found.
    const QStringList expected = searchfixture::rowsWhere(searchfixture::allQuokkaRows(), [](const QStringList &f) {
        return f[0] != "Anna Marker" && f[0] != "Liber I, Epistula 1";
    });
    // If the filter removed nothing, the comparison below would pass without testing anything.
    QVERIFY2(expected.size() < searchfixture::allQuokkaRows().size(), "the fixture has no hit for the hidden objects");
    QCOMPARE(rows(searchEdition(*context, plainQuery("quokka", allSearchCategories))), expected);
}

void TestEditionSearch::annotationsFollowTheContentOrder()
{
    const DataItem *letter = letterWithEveryType(context);
    auto *content = store->typedValue<value_TextAnnotated>(keyOf(&keyDecl_TextContent, {letter->id}), false);
    // There have to be several records, or reversing them would not change the order and the test
    // would prove nothing.
    QVERIFY(content && content->comments.size() > 2);
    // Ids ascend in the content's order as loaded; reversed, the order is the content's.
    std::reverse(content->comments.begin(), content->comments.end());
    QStringList expected;
    for (const Annotation &annotation : content->comments) {
        // The id makes every text different, so two hits in the wrong places cannot be mistaken
        // for each other. An annotation with id 12 gets "wombat 12".
        const QString text = QStringLiteral("wombat %1").arg(annotation.id);
        store->typedValue<value_TextMultiline>(keyOf(&keyDecl_TextComment, {letter->id, annotation.id, 1}), true)->text =
            QStringList{text};
        // The labels stand in the order of the type numbers, which start at 1: type 1 takes index
        // 0, "Historical Comment", and type 5 takes index 4, "Paragraph". For an index outside the
        // list, value() returns an empty string.
        const QStringList labels{"Historical Comment", "Philological Comment", "Person", "Location", "Paragraph"};
        expected << "Liber I, Epistula 3|en|" + labels.value(annotation.type - 1) + ":|" + text;
    }
    QCOMPARE(rows(searchEdition(*context, plainQuery("wombat", SearchTextsAnnotations))), expected);
}

QUODEX_WIDGET_TEST_MAIN(TestEditionSearch)
#include "tst_editionsearch.moc"
