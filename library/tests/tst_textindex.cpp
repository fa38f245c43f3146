/*
 * Checks how TextIndex splits a text into numbered words and how its two lookups map positions to
 * words and back. Table-driven tests pin hand-counted offsets for chosen texts; a random test then
 * compares the index with slower, simpler versions kept in the anonymous namespace.
 * referenceWords() redoes the splitting, while linearWordAt() and linearWordRange() scan the
 * index's own word list, so that list has to be confirmed before the lookups are compared. Offsets
 * count UTF-16 units, the end is exclusive, and paragraphs and words count from 1.
 */
#include "textindex.h"

#include <QtTest>

// Qt Test runs the private slots in the order of declaration and calls a test once for each row
// added by the slot of the same name with _data.
class tst_TextIndex : public QObject
{
    Q_OBJECT

private slots:
    void words_data();
    void words();
    void wordAt_data();
    void wordAt();
    void wordRange_data();
    void wordRange();
    void nullOutputsAllowed();
    void lookupsMatchLinearScanOnRandomTexts();
};

namespace {
using Word = TextIndex::Word;

// Writes words as "start-end:paragraph.word", blank-separated.
QString describe(const QVector<Word> &words)
{
    QStringList parts;
    for (const Word &w : words)
        parts << QStringLiteral("%1-%2:%3.%4").arg(w.start).arg(w.end).arg(w.paragraph).arg(w.word);
    return parts.join(QLatin1Char(' '));
}

// A carriage return is not among the separators, so it counts as part of a word, just as the
// words() rows expect of the index.
bool isSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

// The words of `text` found line by line, independently of the splitter's
// state machine: a line without words between two words breaks the paragraph.
QVector<Word> referenceWords(const QString &text)
{
    QVector<Word> words;
    int paragraph = 0;
    int word = 0;
    // Starts as true so that the first word opens paragraph 1; leading empty lines set it again
    // without counting anything.
    bool paragraphBreak = true;
    int lineStart = 0;
    // The <= lets a last line of length zero through, as in an empty text. It holds no words, and
    // the next lineStart lies past the text and ends the loop.
    while (lineStart <= text.size()) {
        int lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        bool lineHasWords = false;
        for (int i = lineStart; i < lineEnd;) {
            if (isSeparator(text.at(i))) {
                ++i;
                continue;
            }
            const int start = i;
            while (i < lineEnd && !isSeparator(text.at(i)))
                ++i;
            // The number goes up only when a word arrives, so several empty lines make one break.
            // For "a\n\nb" the line at 2 is empty and sets the flag, then b at 3-4 becomes 2.1.
            if (paragraphBreak) {
                ++paragraph;
                word = 0;
                paragraphBreak = false;
            }
            words.append(Word{start, i, paragraph, ++word});
            lineHasWords = true;
        }
        if (!lineHasWords)
            paragraphBreak = true;
        lineStart = lineEnd + 1;
    }
    return words;
}

// The lookups as plain scans of the word list in text order.
bool linearWordAt(const QVector<Word> &words, int position, int *paragraph, int *word)
{
    // Both outputs stay as the caller set them when there is no word at all.
    if (words.isEmpty())
        return false;
    // The last word stands in for positions after its end, where the loop finds nothing.
    const Word *answer = &words.last();
    for (const Word &w : words) {
        // The first word ending at or after the position wins: in "a  b" position 1 still gives a
        // (end 1), while 2 lies between the words and gives b (end 4). A negative position gives
        // the first word.
        if (w.end >= position) {
            answer = &w;
            break;
        }
    }
    *paragraph = answer->paragraph;
    *word = answer->word;
    return true;
}

bool linearWordRange(const QVector<Word> &words, int paragraph, int word, int *start, int *end)
{
    for (const Word &w : words) {
        if (w.paragraph == paragraph && w.word == word) {
            *start = w.start;
            *end = w.end;
            return true;
        }
    }
    return false;
}

// Makes control characters readable in failure messages, where a raw line feed or tab would hide
// the text that failed.
QString visible(const QString &text)
{
    QString shown = text;
    return shown.replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"));
}

// Preset for output variables. Paragraphs, words and offsets are not negative, so finding it
// afterwards shows that the lookup wrote nothing.
constexpr int untouched = -99;
} // namespace

void tst_TextIndex::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("paragraphs");
    QTest::newRow("empty") << QString() << QString() << 0;
    QTest::newRow("separators only") << " \t\n \n\t" << QString() << 0;
    QTest::newRow("blank") << "a b" << "0-1:1.1 2-3:1.2" << 1;
    QTest::newRow("tab") << "a\tb" << "0-1:1.1 2-3:1.2" << 1;
    QTest::newRow("line feed keeps the paragraph") << "a\nb" << "0-1:1.1 2-3:1.2" << 1;
    QTest::newRow("blank before line feed") << "a \nb" << "0-1:1.1 3-4:1.2" << 1;
    QTest::newRow("empty line breaks") << "a\n\nb" << "0-1:1.1 3-4:2.1" << 2;
    QTest::newRow("blank line breaks") << "a\n \t\nb" << "0-1:1.1 5-6:2.1" << 2;
    QTest::newRow("blank then empty line") << "a \n\nb" << "0-1:1.1 4-5:2.1" << 2;
    QTest::newRow("several empty lines, one break") << "a\n\n\n \n\nb" << "0-1:1.1 7-8:2.1" << 2;
    QTest::newRow("leading empty lines") << "\n\n a" << "3-4:1.1" << 1;
    QTest::newRow("trailing separators") << "ab  \n\n \t" << "0-2:1.1" << 1;
    // The second line holds a lone \r, which is a word, so it does not break the paragraph and b
    // becomes the third word of paragraph 1.
    QTest::newRow("carriage returns are word characters")
        << "a\r\n\r\nb" << "0-2:1.1 3-4:1.2 5-6:1.3" << 1;
    QTest::newRow("three paragraphs")
        << "a b\n\nc\nd e\n\n\nf" << "0-1:1.1 2-3:1.2 5-6:2.1 7-8:2.2 9-10:2.3 13-14:3.1" << 3;
    // The middle character takes two UTF-16 units, hence 3-5 for one visible sign, and the last
    // word starts at 6.
    QTest::newRow("UTF-16 positions")
        << QString::fromUtf8("Ἀρ \xF0\x9F\x93\x9C é") << "0-2:1.1 3-5:1.2 6-7:1.3" << 1;
}

void tst_TextIndex::words()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(int, paragraphs);
    const TextIndex index(text);
    QCOMPARE(index.text(), text);
    QCOMPARE(describe(index.words()), expected);
    QCOMPARE(index.wordCount(), index.words().size());
    QCOMPARE(index.paragraphCount(), paragraphs);
}

void tst_TextIndex::wordAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("paragraph");
    QTest::addColumn<int>("word");
    const QString text = QStringLiteral("a  b\n\nc"); // a 0-1, b 3-4, c 6-7
    QTest::newRow("first character") << text << 0 << true << 1 << 1;
    QTest::newRow("right after a word") << text << 1 << true << 1 << 1;
    QTest::newRow("inside blanks") << text << 2 << true << 1 << 2;
    // b ends at 4, so position 5 already belongs to c, the first word of the next paragraph.
    QTest::newRow("on the empty line") << text << 5 << true << 2 << 1;
    QTest::newRow("end of text") << text << 7 << true << 2 << 1;
    QTest::newRow("beyond the text") << text << 100 << true << 2 << 1;
    QTest::newRow("negative") << text << -3 << true << 1 << 1;
    QTest::newRow("after the last word") << "a b \n\n" << 5 << true << 1 << 2;
    QTest::newRow("before a leading blank") << " a" << 0 << true << 1 << 1;
    QTest::newRow("empty text") << QString() << 0 << false << untouched << untouched;
    QTest::newRow("separators only") << " \n\n\t" << 1 << false << untouched << untouched;
}

void tst_TextIndex::wordAt()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(bool, found);
    QFETCH(int, paragraph);
    QFETCH(int, word);
    int gotParagraph = untouched;
    int gotWord = untouched;
    QCOMPARE(TextIndex(text).wordAt(position, &gotParagraph, &gotWord), found);
    QCOMPARE(gotParagraph, paragraph);
    QCOMPARE(gotWord, word);
}

void tst_TextIndex::wordRange_data()
{
    QTest::addColumn<int>("paragraph");
    QTest::addColumn<int>("word");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // Text "a b\n\ncd": a 0-1, b 2-3, cd 5-7.
    QTest::newRow("first word") << 1 << 1 << true << 0 << 1;
    QTest::newRow("second word") << 1 << 2 << true << 2 << 3;
    QTest::newRow("second paragraph") << 2 << 1 << true << 5 << 7;
    // The lookup must not run on into the next paragraph: word 3 of paragraph 1 is not cd.
    QTest::newRow("word 3 of a two-word paragraph") << 1 << 3 << false << untouched << untouched;
    QTest::newRow("word 0") << 2 << 0 << false << untouched << untouched;
    QTest::newRow("paragraph 0") << 0 << 1 << false << untouched << untouched;
    QTest::newRow("paragraph past the last") << 3 << 1 << false << untouched << untouched;
}

void tst_TextIndex::wordRange()
{
    QFETCH(int, paragraph);
    QFETCH(int, word);
    QFETCH(bool, found);
    QFETCH(int, start);
    QFETCH(int, end);
    int gotStart = untouched;
    int gotEnd = untouched;
    QCOMPARE(TextIndex(QStringLiteral("a b\n\ncd")).wordRange(paragraph, word, &gotStart, &gotEnd), found);
    QCOMPARE(gotStart, start);
    QCOMPARE(gotEnd, end);
}

void tst_TextIndex::nullOutputsAllowed()
{
    const TextIndex index(QStringLiteral("a b\n\ncd"));
    int end = untouched;
    // Either output may be null by itself, and the other one must still be filled: cd spans 5-7.
    QVERIFY(index.wordRange(2, 1, nullptr, &end));
    QCOMPARE(end, 7);
    QVERIFY(index.wordRange(1, 1, nullptr, nullptr));
    int word = untouched;
    // Position 3 is the end of b, which is word 2.
    QVERIFY(index.wordAt(3, nullptr, &word));
    QCOMPARE(word, 2);
    QVERIFY(index.wordAt(3, nullptr, nullptr));
}

void tst_TextIndex::lookupsMatchLinearScanOnRandomTexts()
{
    // The line feed is listed twice among the eight pieces, so about a quarter of the picks are
    // line feeds and empty lines come up often.
    const QChar pieces[] = {QLatin1Char('a'), QLatin1Char('b'), QLatin1Char(' '), QLatin1Char('\t'),
                            QLatin1Char('\n'), QLatin1Char('\n'), QLatin1Char('\r'), QChar(0x00E9)};
    // A fixed seed makes each run build the same texts, so a failure can be repeated.
    QRandomGenerator random(4648);
    for (int round = 0; round < 400; ++round) {
        QString text;
        // Lengths run from 0 to 39, so an empty text is possible too.
        const int length = random.bounded(40);
        for (int i = 0; i < length; ++i)
            text += pieces[random.bounded(int(sizeof pieces / sizeof pieces[0]))];
        const TextIndex index(text);
        const QVector<Word> &words = index.words();
        const QByteArray shown = visible(text).toUtf8();

        // Must come before the lookup checks: the linear scans read this same list, so their
        // answers mean something only once it matches the reference.
        QVERIFY2(describe(words) == describe(referenceWords(text)), shown.constData());
        // Words are in text order, so the last one carries the highest paragraph number.
        const int lastParagraph = words.isEmpty() ? 0 : words.last().paragraph;
        QVERIFY2(index.paragraphCount() == lastParagraph, shown.constData());

        // Goes one step past both ends, so a negative position and one beyond the text are tried
        // for each text.
        for (int position = -1; position <= length + 1; ++position) {
            int fast[2] = {untouched, untouched};
            int slow[2] = {untouched, untouched};
            const bool fastFound = index.wordAt(position, &fast[0], &fast[1]);
            const bool slowFound = linearWordAt(words, position, &slow[0], &slow[1]);
            QVERIFY2(fastFound == slowFound && fast[0] == slow[0] && fast[1] == slow[1],
                     qPrintable(QStringLiteral("wordAt(%1) in \"%2\"").arg(position).arg(visible(text))));
        }
        for (int paragraph = 0; paragraph <= index.paragraphCount() + 1; ++paragraph) {
            // Words need a separator between them, so n characters hold at most (n + 1) / 2 words
            // and the bound goes at least one number too high. With length 5 there are up to 3
            // words and the loop runs to 4.
            for (int word = 0; word <= length / 2 + 2; ++word) {
                int fast[2] = {untouched, untouched};
                int slow[2] = {untouched, untouched};
                const bool fastFound = index.wordRange(paragraph, word, &fast[0], &fast[1]);
                const bool slowFound = linearWordRange(words, paragraph, word, &slow[0], &slow[1]);
                QVERIFY2(fastFound == slowFound && fast[0] == slow[0] && fast[1] == slow[1],
                         qPrintable(QStringLiteral("wordRange(%1, %2) in \"%3\"")
                                        .arg(paragraph).arg(word).arg(visible(text))));
            }
        }
    }
}

QTEST_APPLESS_MAIN(tst_TextIndex)
#include "tst_textindex.moc"
