// The plain logic under the annotation editor: the write-back lines of a
// letter's text, selections mapped to words, the items of a category kept in
// step with the records, the links, the punctuation states, the comment
// keys and texts, and the painting of ranges into a document.
#include "annotations/annotationlink.h"
#include "annotations/annotationpainter.h"
#include "annotations/categoryannotations.h"
#include "annotations/commenttexts.h"
#include "annotations/contentlines.h"
#include "annotations/puncoption.h"
#include "editors/trimlines.h"
#include "exception.h"
#include "keyeditor.h"
#include "memoryfrontend.h"
#include "spec_v1_0.h"
#include "testenvironment.h"
#include "textindex.h"
#include "values_v1_0.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

using spec::v1_0::anon_value::Annotation;
using spec::v1_0::anon_value::value_TextAnnotated;
using spec::v1_0::anon_value::value_TextMultiline;

namespace {

// The words of `text` as "paragraph.word:characters", in text order.
QStringList wordsOf(const QString &text)
{
    // TextIndex does the splitting, so the strings show how the editor's own index numbers the
    // words. A word's end is exclusive, hence end - start as its length.
    const TextIndex index(text);
    QStringList words;
    for (const TextIndex::Word &w : index.words())
        words << QStringLiteral("%1.%2:%3").arg(w.paragraph).arg(w.word).arg(text.mid(w.start, w.end - w.start));
    return words;
}

// The type comes before the id here, whereas a CommentItem is written as range, punc, id. The
// range's signed numbers are cast to the record's unsigned fields, so a negative number would wrap
// round; pass numbers from 1 up, as the tests do.
Annotation record(int type, quint32 id, AnnotationRange range, quint8 punc = 0)
{
    Annotation a;
    a.pbegin = quint32(range.pbegin);
    a.wbegin = quint32(range.wbegin);
    a.pend = quint32(range.pend);
    a.wend = quint32(range.wend);
    a.type = quint8(type);
    a.id = id;
    a.punc = punc;
    return a;
}

// "id@pbegin.wbegin-pend.wend" of every item, in order, followed by
// "/punc" when `withPunc`.
QStringList describe(const CategoryAnnotations &annotations, bool withPunc = false)
{
    // The strings follow the order of items(), so comparing the whole list checks the sorting as
    // well as the contents.
    QStringList out;
    for (const CommentItem &item : annotations.items())
        out << QStringLiteral("%1@%2.%3-%4.%5")
                       .arg(item.id)
                       .arg(item.range.pbegin)
                       .arg(item.range.wbegin)
                       .arg(item.range.pend)
                       .arg(item.range.wend)
                   + (withPunc ? QStringLiteral("/%1").arg(item.punc) : QString());
    return out;
}

// Returns the first record with the id, whatever its type, or null when there is none. The pointer
// leads into content.comments, so look the record up again after anything that adds, removes or
// reorders records.
const Annotation *recordWithId(const value_TextAnnotated &content, quint32 id)
{
    for (const Annotation &a : content.comments) {
        if (a.id == id)
            return &a;
    }
    return nullptr;
}

// Builds the key of a letter's metadata as commentKey() takes it: the letter's id in field 1, the
// language in field 3. The declaration has to be set first, since it settles which fields the key
// has.
QByteArray metadataKey(quint64 letterId, quint64 language)
{
    KeyEditor key(&spec::v1_0::metaSpec, QByteArray());
    key.setDecl(&spec::v1_0::keyDecl_TextMetadata, false);
    key.setUInt(1, letterId);
    key.setUInt(3, language);
    return key.bytes();
}

// The character format of the character at `position`; a block's end
// (its line feed) has none.
QTextCharFormat formatAt(QTextDocument *document, int position)
{
    // Fragment positions count from the start of the document, not of the block, so `position` can
    // be compared without conversion. When no fragment holds it, the default format comes back,
    // which is neither an anchor nor italic.
    const QTextBlock block = document->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(position))
            return fragment.charFormat();
    }
    return QTextCharFormat();
}

// The positions whose character carries an anchor (or, without `href`,
// any), as ranges "start-end" (end exclusive).
QStringList anchoredRanges(QTextDocument *document, const QString &href = QString())
{
    // Without `href`, neighbouring anchors with different links run together into one range. A
    // line feed splits a range, because formatAt() gives no format for a block's end.
    QStringList ranges;
    // characterCount() includes the paragraph separator Qt keeps at the end of each document,
    // which is not part of the text: "one two three\n\nfour" counts 20 characters, so length is
    // 19.
    const int length = document->characterCount() - 1;
    int start = -1;
    // The loop goes one step past the last character. There `on` stays false, which closes a range
    // that reaches the end of the text: in the 19 characters above, a link on "four" opens at 15
    // and is written as "15-19" when p is 19.
    for (int p = 0; p <= length; ++p) {
        bool on = false;
        if (p < length) {
            const QTextCharFormat f = formatAt(document, p);
            // Tests for null, not for empty: a default QString accepts any anchor, while an empty
            // but non-null one would accept only anchors whose link is empty.
            on = f.isAnchor() && (href.isNull() || f.anchorHref() == href);
        }
        if (on && start < 0)
            start = p;
        if (!on && start >= 0) {
            ranges << QStringLiteral("%1-%2").arg(start).arg(p);
            start = -1;
        }
    }
    return ranges;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without running as a test itself. The tests share no members; each builds
// its own records, store or document, so they can run singly and in any order.
class TestAnnotationLogic : public QObject
{
    Q_OBJECT

private slots:
    void contentLinesKeepWordNumbering_data();
    void contentLinesKeepWordNumbering();
    void rangeOfSelection_data();
    void rangeOfSelection();
    void itemsFollowRecordsOfTheirCategory();
    void addAppendsRecordAndKeepsEqualRangesInArrivalOrder();
    void changesReachEveryRecordWithTheIdAfterTheRecordsAreResorted();
    void removeTakesTheItemAndOneRecord();
    void removeOfAnnotationGoneElsewhereChangesNothing();
    void reloadTakesTheOtherFormsChanges_data();
    void reloadTakesTheOtherFormsChanges();
    void links_data();
    void links();
    void puncStates_data();
    void puncStates();
    void commentKeysAndTexts();
    void commentValueTypes_data();
    void commentValueTypes();
    void paintsEachAnnotationOverItsWords();
    void paintsNothingForMissingWords_data();
    void paintsNothingForMissingWords();
};

void TestAnnotationLogic::contentLinesKeepWordNumbering_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");
    // QString::trimmed() would strip all four of these characters from the ends of a line, since
    // Qt counts them as white space. The rows below demand that contentLines() takes only blanks
    // and tabs.
    const QString nbsp(QChar(0x00A0));
    const QString lineSeparator(QChar(0x2028));
    const QString paragraphSeparator(QChar(0x2029));
    const QString narrowNbsp(QChar(0x202F));
    QTest::newRow("plain lines stay") << QStringList{"Madame,", "", "Mon père"} << QStringList{"Madame,", "", "Mon père"};
    // Only the ends are trimmed: the two blanks inside "Mon  père" stay.
    QTest::newRow("blanks and tabs at the ends go")
        << QStringList{"  Madame, \t", "\tMon  père "} << QStringList{"Madame,", "Mon  père"};
    QTest::newRow("no-break spaces stay, also at the ends")
        << QStringList{"première" + nbsp + "; je", nbsp + "seul" + nbsp, nbsp}
        << QStringList{"première" + nbsp + "; je", nbsp + "seul" + nbsp, nbsp};
    QTest::newRow("separators stay")
        << QStringList{"a" + lineSeparator + "b", paragraphSeparator + "c", "d" + narrowNbsp + "e"}
        << QStringList{"a" + lineSeparator + "b", paragraphSeparator + "c", "d" + narrowNbsp + "e"};
    // The carriage return stops the trimming. In "c \r " the last blank goes, but the one before
    // the carriage return is no longer at the end and stays.
    QTest::newRow("carriage return stays") << QStringList{"a\rb", "c \r "} << QStringList{"a\rb", "c \r"};
    // The line loses its blanks but keeps its place, so the list still has three entries.
    QTest::newRow("line of blanks becomes empty") << QStringList{"a", " \t ", "b"} << QStringList{"a", "", "b"};
}

void TestAnnotationLogic::contentLinesKeepWordNumbering()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    const QString text = lines.join(QLatin1Char('\n'));
    const QStringList written = contentLines(text);
    QCOMPARE(written, expected);
    // Annotations refer to words by paragraph and word number alone. If trimming joined, split or
    // dropped a word, stored annotations would point at other words, so the numbering is compared
    // on its own besides the lines.
    QVERIFY2(wordsOf(written.join(QLatin1Char('\n'))) == wordsOf(text),
             "the lines written back number the words differently from the text shown");
}

void TestAnnotationLogic::rangeOfSelection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("range");
    // "one two\n\nthree four": one 0-3, two 4-7, three 9-14, four 15-19.
    const QString text = QStringLiteral("one two\n\nthree four");
    QTest::newRow("one word") << text << 4 << 7 << true << "1.2-1.2";
    QTest::newRow("across paragraphs") << text << 0 << 14 << true << "1.1-2.1";
    // A word touched in part counts whole: 5 lies inside "two" and 11 inside "three", giving
    // 1.2-2.1.
    QTest::newRow("partial words") << text << 5 << 11 << true << "1.2-2.1";
    // Word ends are exclusive, so position 3 is already past "one" and the range begins at "two".
    QTest::newRow("starts in the blank after a word: following word") << text << 3 << 7 << true << "1.2-1.2";
    QTest::newRow("starts in white space: following word") << QStringLiteral("one  two") << 4 << 8 << true << "1.2-1.2";
    // The selection's end is exclusive too: with end 4 the last character taken is the blank at 3,
    // so "two", starting at 4, is left out.
    QTest::newRow("ends in the blank after a word: preceding word") << text << 0 << 4 << true << "1.1-1.1";
    QTest::newRow("line with its line feed: preceding word") << text << 4 << 8 << true << "1.2-1.2";
    QTest::newRow("ends where the next paragraph starts: preceding word") << text << 0 << 9 << true << "1.1-1.2";
    // The start 3 is the blank after "one". The end 10 takes in the first letter of "three" at 9,
    // which is enough to include that word.
    QTest::newRow("white space at both ends") << text << 3 << 10 << true << "1.2-2.1";
    // Between 3 and 4 lies only the blank, so no word is touched. Moving the start forward and the
    // end back would cross over here, to "two" and "one", and must give no range.
    QTest::newRow("blank between words only") << text << 3 << 4 << false << "";
    QTest::newRow("paragraph break only") << text << 7 << 9 << false << "";
    QTest::newRow("blanks before the first word") << QStringLiteral("  one") << 0 << 2 << false << "";
    QTest::newRow("blanks after the last word") << QStringLiteral("one  ") << 3 << 5 << false << "";
    // An overlap test alone would accept this: "two" starts before 5 and ends after 5. An empty
    // selection therefore needs refusing for itself.
    QTest::newRow("empty selection in a word") << text << 5 << 5 << false << "";
    QTest::newRow("empty selection after the last word") << text << 19 << 19 << false << "";
    QTest::newRow("text without words") << QStringLiteral(" \n\t ") << 0 << 2 << false << "";
}

void TestAnnotationLogic::rangeOfSelection()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, found);
    QFETCH(QString, range);
    const TextIndex index(text);
    // The value -7 can be no word or paragraph number, so it shows whether a failed call left the
    // output alone.
    AnnotationRange words{-7, -7, -7, -7};
    // The leading :: is needed, as the test slot of the same name hides the free function inside
    // this class.
    QCOMPARE(::rangeOfSelection(index, start, end, &words), found);
    if (found)
        QCOMPARE(QStringLiteral("%1.%2-%3.%4").arg(words.pbegin).arg(words.wbegin).arg(words.pend).arg(words.wend),
                 range);
    else
        QVERIFY2(words.pbegin == -7, "a failed mapping wrote a range");
}

void TestAnnotationLogic::itemsFollowRecordsOfTheirCategory()
{
    value_TextAnnotated content;
    // The records are deliberately out of text order, and one belongs to category 1, so both the
    // sorting and the selection by type are put to the test.
    content.comments << record(3, 10, {2, 1, 2, 1}) << record(1, 11, {1, 1, 1, 2}) << record(3, 12, {1, 5, 1, 6})
                     << record(3, 13, {1, 5, 1, 5}, 2);
    const CategoryAnnotations persons(&content, 3);
    // Items are sorted by their start and then by their end: 13 and 12 both start at 1.5, but 13
    // ends at 1.5 and 12 at 1.6, so 13 comes first.
    QCOMPARE(describe(persons), (QStringList{"13@1.5-1.5", "12@1.5-1.6", "10@2.1-2.1"}));
    QCOMPARE(persons.at(0).punc, quint8(2));
    QCOMPARE(CategoryAnnotations(&content, 2).count(), 0);
    // Building the items neither sorts nor drops records: all four are still there, of either
    // category.
    QCOMPARE(content.comments.size(), 4);
}

void TestAnnotationLogic::addAppendsRecordAndKeepsEqualRangesInArrivalOrder()
{
    value_TextAnnotated content;
    content.comments << record(1, 5, {1, 3, 1, 4}) << record(2, 6, {1, 1, 1, 1});
    CategoryAnnotations hist(&content, 1);
    // add() returns the place of the new item in the sorted items, not in the records. Id 7 at 1.1
    // goes before id 5 at 1.3 and gets 0.
    QCOMPARE(hist.add({1, 1, 1, 2}, 7), 0);
    // The range equals that of id 5, now at 1, so the new item goes behind it to 2, and the next
    // equal one to 3.
    QCOMPARE(hist.add({1, 3, 1, 4}, 8), 2);
    QCOMPARE(hist.add({1, 3, 1, 4}, 9), 3);
    QCOMPARE(describe(hist), (QStringList{"7@1.1-1.2", "5@1.3-1.4", "8@1.3-1.4", "9@1.3-1.4"}));
    QCOMPARE(content.comments.size(), 5);
    // The record goes to the end of the list whatever the item's place. Here the two happen to
    // agree, both being last; for id 7 they did not, as its item went to the front.
    const Annotation &last = content.comments.last();
    QVERIFY2(last.id == 9 && last.type == 1 && last.punc == 0 && last.pbegin == 1 && last.wbegin == 3
                 && last.pend == 1 && last.wend == 4,
             "the new record is not the exact range, type and id at the list's end");
}

void TestAnnotationLogic::changesReachEveryRecordWithTheIdAfterTheRecordsAreResorted()
{
    value_TextAnnotated content;
    content.comments << record(4, 1, {1, 1, 1, 1}) << record(4, 2, {2, 1, 2, 2}) << record(4, 3, {3, 1, 3, 1});
    CategoryAnnotations locations(&content, 4);
    // Saving re-sorts the records in place; the items must still find theirs.
    std::reverse(content.comments.begin(), content.comments.end());

    // Starts at -1 so that the count of changed records, 0 included, must really have been written
    // by the call.
    int changed = -1;
    // Index 1 is id 2. Its new start 4.1 lies behind id 3 at 3.1, so the item moves and the call
    // returns its new index 2. Indexes held from before the call may then mean other items, which
    // is why the next steps use 2.
    QCOMPARE(locations.changeRange(1, {4, 1, 4, 3}, &changed), 2);
    QCOMPARE(changed, 1);
    QCOMPARE(describe(locations), (QStringList{"1@1.1-1.1", "3@3.1-3.1", "2@4.1-4.3"}));
    const Annotation *moved = recordWithId(content, 2);
    QVERIFY2(moved && moved->pbegin == 4 && moved->wbegin == 1 && moved->pend == 4 && moved->wend == 3
                 && moved->type == 4,
             "the record of the changed annotation does not hold the new range");
    QVERIFY2(recordWithId(content, 3)->pbegin == 3, "another record moved");

    QCOMPARE(locations.setPunc(2, 1), 1);
    QCOMPARE(recordWithId(content, 2)->punc, quint8(1));
    QCOMPARE(locations.at(2).punc, quint8(1));
    QCOMPARE(recordWithId(content, 1)->punc, quint8(0));

    // Three items have the indexes 0 to 2, so 3 is out of range: the call returns -1 and still
    // sets the count, to 0.
    QCOMPARE(locations.changeRange(3, {1, 1, 1, 1}, &changed), -1);
    QCOMPARE(changed, 0);
    QCOMPARE(locations.setPunc(-1, 2), 0);
}

void TestAnnotationLogic::removeTakesTheItemAndOneRecord()
{
    value_TextAnnotated content;
    // Ids 1 and 2 have the same range but different types, so a removal that went by range alone
    // could take the wrong record.
    content.comments << record(2, 1, {1, 1, 1, 1}) << record(5, 2, {1, 1, 1, 1}) << record(2, 3, {2, 1, 2, 1});
    CategoryAnnotations phil(&content, 2);
    QVERIFY(phil.remove(0));
    QCOMPARE(describe(phil), QStringList{"3@2.1-2.1"});
    QCOMPARE(content.comments.size(), 2);
    QVERIFY2(!recordWithId(content, 1) && recordWithId(content, 2), "the wrong record was removed");
    // After the first removal only index 0 is left, so 1 is out of range: the call returns false
    // and the items stay as they are.
    QVERIFY(!phil.remove(1));
    QCOMPARE(phil.count(), 1);
}

void TestAnnotationLogic::removeOfAnnotationGoneElsewhereChangesNothing()
{
    value_TextAnnotated content;
    content.comments << record(3, 1, {1, 1, 1, 1}) << record(3, 2, {1, 2, 1, 2});
    CategoryAnnotations persons(&content, 3);
    content.comments.removeFirst(); // deleted in the letter's other form
    // The item exists but its record does not. The call returns false and keeps the item, so the
    // two lists differ until a reload().
    QVERIFY(!persons.remove(0));
    QCOMPARE(persons.count(), 2);
    QCOMPARE(content.comments.size(), 1);
    int changed = -1;
    // The item still moves, from 0 to 1, since 1.3 lies behind id 2 at 1.2, but no record is
    // changed and the count is 0. Index 1 is now the item without a record, which the setPunc()
    // below relies on.
    QCOMPARE(persons.changeRange(0, {1, 3, 1, 3}, &changed), 1);
    QCOMPARE(changed, 0);
    QCOMPARE(persons.setPunc(1, 2), 0);
}

void TestAnnotationLogic::reloadTakesTheOtherFormsChanges_data()
{
    QTest::addColumn<QString>("change");   // what the letter's other form does to the records
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QStringList>("items");   // "id@range/punc" after the reload
    // The items by text order, though the records are listed as 2, 1, 3, 4. Id 4 is missing
    // because it belongs to category 1.
    const QStringList unchanged{"1@1.1-1.1/0", "2@1.2-1.2/0", "3@2.1-2.1/0"};
    QTest::newRow("nothing") << "none" << false << unchanged;
    // Only differences in the items count as changes, so a new order of the records alone must
    // report false.
    QTest::newRow("records re-sorted by a save") << "resort" << false << unchanged;
    QTest::newRow("another category's annotation added") << "other" << false << unchanged;
    QTest::newRow("deleted") << "delete" << true << QStringList{"1@1.1-1.1/0", "3@2.1-2.1/0"};
    QTest::newRow("added") << "add" << true << QStringList{"1@1.1-1.1/0", "2@1.2-1.2/0", "9@1.3-1.3/0", "3@2.1-2.1/0"};
    // Id 1 goes from 1.1 to 3.1 and so from first to last: a reload has to sort again, not just
    // copy the new range into place.
    QTest::newRow("moved") << "move" << true << QStringList{"2@1.2-1.2/0", "3@2.1-2.1/0", "1@3.1-3.1/0"};
    QTest::newRow("punctuation") << "punc" << true << QStringList{"1@1.1-1.1/0", "2@1.2-1.2/0", "3@2.1-2.1/1"};
}

// Two forms of one letter edit the same records through items of their own:
// a reload gives one form's items the other's changes, and tells whether
// there were any.
void TestAnnotationLogic::reloadTakesTheOtherFormsChanges()
{
    QFETCH(QString, change);
    QFETCH(bool, changed);
    QFETCH(QStringList, items);
    value_TextAnnotated content;
    content.comments << record(3, 2, {1, 2, 1, 2}) << record(3, 1, {1, 1, 1, 1}) << record(3, 3, {2, 1, 2, 1})
                     << record(1, 4, {1, 1, 1, 2});
    CategoryAnnotations persons(&content, 3);
    // Both are built before the change, so `persons` holds the old state when `other` edits the
    // records. In each, the indexes 0, 1 and 2 stand for ids 1, 2 and 3, which the calls below
    // depend on.
    CategoryAnnotations other(&content, 3);
    int moved = 0;
    if (change == QLatin1String("resort"))
        std::reverse(content.comments.begin(), content.comments.end());
    else if (change == QLatin1String("other"))
        CategoryAnnotations(&content, 1).add({1, 3, 1, 3}, 8);
    else if (change == QLatin1String("delete"))
        QVERIFY(other.remove(1));
    else if (change == QLatin1String("add"))
        other.add({1, 3, 1, 3}, 9);
    else if (change == QLatin1String("move"))
        other.changeRange(0, {3, 1, 3, 1}, &moved);
    else if (change == QLatin1String("punc"))
        other.setPunc(2, 1);

    QCOMPARE(persons.reload(), changed);
    QCOMPARE(describe(persons, true), items);
    QVERIFY2(!persons.reload(), "a second reload found changes");
    // indexOf() has to be the inverse of at() after the reload too, when items have moved, come or
    // gone.
    for (int i = 0; i < persons.count(); ++i)
        QCOMPARE(persons.indexOf(persons.at(i).id), i);
    // Id 4 is among the records but of category 1, so this category's items do not know it.
    QCOMPARE(persons.indexOf(4), -1);
}

void TestAnnotationLogic::links_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("index");
    QTest::newRow("made here") << annotationLink(3, 17) << true << 3 << 17;
    // %3B is the encoded semicolon. QUrl may carry the separator in this form, so the parser has
    // to decode it before splitting.
    QTest::newRow("percent-encoded") << "1%3B4" << true << 1 << 4;
    // A valid result promises two parts, not two numbers: a part that does not parse gives 0,
    // which cannot be told from a real index 0.
    QTest::newRow("no number reads as 0") << "2;x" << true << 2 << 0;
    QTest::newRow("one part") << "3" << false << 0 << 0;
    QTest::newRow("empty") << "" << false << 0 << 0;
}

void TestAnnotationLogic::links()
{
    QFETCH(QString, link);
    QFETCH(bool, valid);
    QFETCH(int, category);
    QFETCH(int, index);
    QCOMPARE(annotationLink(3, 17), QStringLiteral("3;17"));
    int c = -1;
    int i = -1;
    QCOMPARE(parseAnnotationLink(QUrl(link), &c, &i), valid);
    // For an invalid link only the return value is checked; what the outputs then hold is left
    // open.
    if (valid) {
        QCOMPARE(c, category);
        QCOMPARE(i, index);
    }
}

void TestAnnotationLogic::puncStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("punc");
    // The stored numbers are not those of Qt's enum, where unchecked is 0, partially checked 1 and
    // checked 2. A plain cast would turn checked into exclude, so each state needs its own
    // mapping.
    QTest::newRow("partially checked is unset") << int(Qt::PartiallyChecked) << 0;
    QTest::newRow("checked is include") << int(Qt::Checked) << 1;
    QTest::newRow("unchecked is exclude") << int(Qt::Unchecked) << 2;
}

void TestAnnotationLogic::puncStates()
{
    QFETCH(int, state);
    QFETCH(int, punc);
    QCOMPARE(int(puncOfCheckState(state)), punc);
    // Checks the way back as well, so that a stored state shown in the check box and saved again
    // stays the same.
    QCOMPARE(checkStateOfPunc(quint8(punc)), state);
}

void TestAnnotationLogic::commentKeysAndTexts()
{
    MemoryFrontend store(&spec::v1_0::metaSpec);
    // The letter's id and language are taken over from the metadata key, and the comment's id is
    // put in field 2 between them.
    const QByteArray key = commentKey(metadataKey(42, 2), 7);
    const KeyEditor comment(&spec::v1_0::metaSpec, key);
    QVERIFY(comment.decl() == &spec::v1_0::keyDecl_TextComment);
    QCOMPARE(comment.getUInt(1), quint64(42));
    QCOMPARE(comment.getUInt(2), quint64(7));
    QCOMPARE(comment.getUInt(3), quint64(2));

    // A missing comment reads as empty text, and the check after it makes sure that reading left
    // no entry in the store.
    QCOMPARE(commentText(&store, key), QString());
    QVERIFY2(!store.contains(key), "reading a comment text created it");
    QVERIFY(storeTrimmedLines(&store, key, {" first ", "", "\tlast"}));
    // Each line is trimmed by itself, and the empty line in the middle stays, so the text read
    // back keeps its three lines.
    QCOMPARE(store.typedValue<value_TextMultiline>(key, false)->text, (QStringList{"first", "", "last"}));
    QCOMPARE(commentText(&store, key), QStringLiteral("first\n\nlast"));

    // A TextContent key also carries a letter id in field 1, so only a field it lacks can give it
    // away. The flag is set just for this message: without an exception, or with another text in
    // it, the test fails.
    bool threw = false;
    try {
        KeyEditor content(&spec::v1_0::metaSpec, QByteArray());
        content.setDecl(&spec::v1_0::keyDecl_TextContent, false);
        content.setUInt(1, 42);
        commentKey(content.bytes(), 7);
    } catch (const KeyException &e) {
        threw = e.message == QStringLiteral("field does not belong to current key");
    }
    QVERIFY2(threw, "a key of another kind gave a comment key");
}

void TestAnnotationLogic::commentValueTypes_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("oneLine");
    QTest::newRow("historical comment") << 1 << false;
    QTest::newRow("philological comment") << 2 << false;
    QTest::newRow("person") << 3 << true;
    QTest::newRow("location") << 4 << true;
    QTest::newRow("paragraph") << 5 << true;
}

void TestAnnotationLogic::commentValueTypes()
{
    QFETCH(int, category);
    QFETCH(bool, oneLine);
    const spec::ValueType *type = commentValueType(category);
    // Compares addresses, not contents: the function must return the very type object of the
    // specification.
    QVERIFY(type == (oneLine ? &spec::v1_0::valueType_TextLine : &spec::v1_0::valueType_TextMultiline));
}

void TestAnnotationLogic::paintsEachAnnotationOverItsWords()
{
    // one 0-3, two 4-7, three 8-13, four 15-19 (paragraph 2).
    const TextIndex index(QStringLiteral("one two three\n\nfour"));
    QTextDocument document;
    document.setPlainText(index.text());
    // The weight is set explicitly, so that the checks below can tell text in the plain format
    // from the bold current annotation.
    QTextCharFormat plain;
    plain.setFontWeight(QFont::Normal);
    QTextCharFormat comment;
    comment.setFontItalic(true);
    QTextCharFormat current;
    current.setFontWeight(QFont::Bold);
    // Each item is range, punc, id. The first two share word 1.2, characters 4 to 7, to show which
    // one wins there.
    const QVector<CommentItem> items{{{1, 1, 1, 2}, 0, 1}, {{1, 2, 1, 3}, 0, 2}, {{2, 1, 2, 1}, 0, 3}};

    paintCategory(&document, index, items, 4, {&plain, &comment, &current}, 2);
    // The link holds the item's index, 0, not its id, 1. The first annotation covers 0-7, but the
    // second is painted later and takes over the shared word from 4, leaving "one" and the blank
    // after it.
    QCOMPARE(anchoredRanges(&document, "4;0"), QStringList{"0-4"});
    QCOMPARE(anchoredRanges(&document, "4;1"), QStringList{"4-13"});
    QCOMPARE(anchoredRanges(&document, "4;2"), QStringList{"15-19"});
    // `current` sets only the weight, so the italics can come only from `comment`: the formats
    // have to be merged, not replaced.
    QVERIFY2(formatAt(&document, 15).fontWeight() == QFont::Bold && formatAt(&document, 15).fontItalic(),
             "the current annotation is not bold over its comment format");
    QVERIFY2(formatAt(&document, 0).fontWeight() == QFont::Normal, "another annotation is bold");
    QVERIFY2(!formatAt(&document, 14).isAnchor(), "the empty line between paragraphs is painted");

    // A repaint with another current annotation leaves no trace of the last.
    paintCategory(&document, index, items, 4, {&plain, &comment, &current}, -1);
    // The -1 passed above matches no index, so no item is current and "four" is back at normal
    // weight.
    QVERIFY2(formatAt(&document, 15).fontWeight() == QFont::Normal, "the old current annotation stays bold");
    clearFormats(&document, plain);
    // Without a link given, any anchor counts, so the empty list shows that clearFormats() removed
    // the links of all three items.
    QCOMPARE(anchoredRanges(&document), QStringList());
}

void TestAnnotationLogic::paintsNothingForMissingWords_data()
{
    QTest::addColumn<int>("pbegin");
    QTest::addColumn<int>("wbegin");
    QTest::addColumn<int>("pend");
    QTest::addColumn<int>("wend");
    // Paragraph 1 has three words and the text two paragraphs, so each row points outside the text
    // at one end while its other end exists.
    QTest::newRow("end word missing") << 1 << 2 << 1 << 9;
    QTest::newRow("end paragraph missing") << 1 << 2 << 5 << 1;
    QTest::newRow("start word missing") << 1 << 9 << 2 << 1;
}

void TestAnnotationLogic::paintsNothingForMissingWords()
{
    QFETCH(int, pbegin);
    QFETCH(int, wbegin);
    QFETCH(int, pend);
    QFETCH(int, wend);
    const TextIndex index(QStringLiteral("one two three\n\nfour"));
    QTextDocument document;
    document.setPlainText(index.text());
    QTextCharFormat plain;
    QTextCharFormat comment;
    comment.setFontItalic(true);
    // The second item has its words and comes after the faulty one, to show that painting goes on
    // past an annotation it has to skip.
    const QVector<CommentItem> items{{{pbegin, wbegin, pend, wend}, 0, 1}, {{2, 1, 2, 1}, 0, 2}};
    const QByteArray console =
        captureConsole([&] { paintCategory(&document, index, items, 1, {&plain, &comment, &comment}, 0); });
    // The expected message is built from the start word in all rows, whichever end is missing: the
    // first row gives "No such word 2 in paragraph 1". Both lines stem from the first item, as the
    // words of the second exist.
    QCOMPARE(console, QStringLiteral("No such word %1 in paragraph %2\n").arg(wbegin).arg(pbegin).toUtf8().repeated(2));
    QVERIFY2(anchoredRanges(&document, "1;0").isEmpty(), "an annotation with a missing word was painted");
    QCOMPARE(anchoredRanges(&document, "1;1"), QStringList{"15-19"});
    // A missing word must not be taken as position 0, which would paint from the start of the
    // document.
    QVERIFY2(!formatAt(&document, 0).fontItalic(), "the document start was painted");
}

QTEST_MAIN(TestAnnotationLogic)
#include "tst_annotationlogic.moc"
