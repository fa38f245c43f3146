/*
 * Reads byte arrays and devices line by line through LineReader and compares the result with fixed
 * lists, with the lines a text stream gives for the same bytes, or with the text that was encoded.
 * Fixed tables cover line ends, byte-order marks and the edges of UTF-8, while two random tests
 * cover mixtures of them. The remaining tests concern what outlasts a single read: several readers
 * on one thread, the memory a line holds, the device's position and the state at the end. The
 * helpers collect lines until readLine returns false, and failures print them as code units.
 */
#include "linereader.h"
#include "testsupport.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtTest>

class tst_LineReader : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void randomBytesReadAsTextStreamDoes();
    void sequencesDecodeAsTextStreamDoes_data();
    void sequencesDecodeAsTextStreamDoes();
    void randomWellFormedTextReadBack();
    void lettersBeyondAsciiAtEveryPlaceOfABlock();
    void readersOneAfterAnotherAndAtOnce();
    void lineOfWholeFileHoldsNoLargerBuffer();
    void readsWhatIsLeftOnDevice();
    void endLeavesLineAlone();
};

namespace {

using testsupport::textStreamLines;

QStringList readerLines(const QByteArray &bytes)
{
    LineReader reader(bytes);
    QStringList lines;
    QString line;
    while (reader.readLine(&line))
        lines.append(line);
    return lines;
}

// A QStringRef owns no characters, so each line is copied before the next read or the end of the
// reader can affect what it points to.
QStringList readerLineRefs(const QByteArray &bytes)
{
    LineReader reader(bytes);
    QStringList lines;
    QStringRef line;
    while (reader.readLine(&line))
        lines.append(line.toString());
    return lines;
}

// Shows UTF-16 units in hexadecimal, one bracket for each line, so that control characters and
// replacements can be told apart: the lines "a\r" and "" print as [61 d],[].
QString codes(const QStringList &lines)
{
    QStringList shown;
    for (const QString &line : lines) {
        QStringList units;
        for (QChar c : line)
            units.append(QString::number(c.unicode(), 16));
        shown.append(QLatin1Char('[') + units.join(QLatin1Char(' ')) + QLatin1Char(']'));
    }
    return shown.join(QLatin1Char(','));
}

const QChar replacement(QChar::ReplacementCharacter);

} // namespace

void tst_LineReader::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    // False where this reader deliberately reads otherwise than the stream.
    QTest::addColumn<bool>("asTextStream");

    const QString bom(QChar(0xFEFF));
    // One byte short of 16384. In the last two rows the CR, or the first byte of the two-byte
    // letter, is byte 16384 and its partner is the first byte of the next block.
    const QByteArray bufferFill(16383, 'x');
    QTest::newRow("empty") << QByteArray() << QStringList() << true;
    QTest::newRow("only LF") << QByteArray("\n") << QStringList{""} << true;
    QTest::newRow("two LF") << QByteArray("\n\n") << QStringList{"", ""} << true;
    QTest::newRow("no final line end") << QByteArray("a\nb") << QStringList{"a", "b"} << true;
    // A final line end closes the last line and starts no further one, so this gives the same two
    // lines as the row above.
    QTest::newRow("final line end") << QByteArray("a\nb\n") << QStringList{"a", "b"} << true;
    QTest::newRow("empty lines inside") << QByteArray("a\n\n\nb") << QStringList{"a", "", "", "b"} << true;
    QTest::newRow("CRLF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"} << true;
    QTest::newRow("CRLF only") << QByteArray("\r\n\r\n") << QStringList{"", ""} << true;
    QTest::newRow("CRLF then LF") << QByteArray("a\r\n\nb") << QStringList{"a", "", "b"} << true;
    // A CR counts as part of a line end just before an LF or at the very end of the bytes;
    // elsewhere it stays in the text.
    QTest::newRow("lone CR inside") << QByteArray("a\rb\n") << QStringList{"a\rb"} << true;
    QTest::newRow("CR before CRLF") << QByteArray("a\r\r\n") << QStringList{"a\r"} << true;
    QTest::newRow("CR at the very end") << QByteArray("a\r") << QStringList{"a"} << true;
    // One CR at most is taken off a line, so the first of the two stays.
    QTest::newRow("two CR at the end") << QByteArray("a\r\r") << QStringList{"a\r"} << true;
    QTest::newRow("only CR") << QByteArray("\r") << QStringList{""} << true;
    // The CR is text after the last LF, so there is one more line, and it is empty once the CR is
    // dropped.
    QTest::newRow("CR after last LF") << QByteArray("a\n\r") << QStringList{"a", ""} << true;
    QTest::newRow("CR LF split by line") << QByteArray("a\r\r\nb\r") << QStringList{"a\r", "b"} << true;
    // The literal is split because `a` is a hexadecimal digit and would otherwise be read as part
    // of the escape before it.
    QTest::newRow("BOM") << QByteArray("\xEF\xBB\xBF" "a\n") << QStringList{"a"} << true;
    // One mark is skipped at the start of the file. A second one, or one at the start of a later
    // line, is kept as U+FEFF.
    QTest::newRow("BOM twice") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a") << QStringList{bom + "a"} << true;
    QTest::newRow("BOM not at start") << QByteArray("a\n\xEF\xBB\xBF" "b") << QStringList{"a", bom + "b"} << true;
    QTest::newRow("BOM then LF") << QByteArray("\xEF\xBB\xBF\n") << QStringList{""} << true;
    // The stream reads one empty line from a file whose bytes give no text.
    QTest::newRow("only BOM") << QByteArray("\xEF\xBB\xBF") << QStringList() << false;
    QTest::newRow("multi-byte") << QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n")
                                << QStringList{QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")} << true;
    QTest::newRow("invalid byte") << QByteArray("a\xFF" "b\n") << QStringList{QString("a") + replacement + "b"}
                                  << true;
    // The three bytes would spell a surrogate, which UTF-8 does not allow, and each byte gives its
    // own replacement character.
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80x")
                                       << QStringList{QString(3, replacement) + "x"} << true;
    // The LF must still end the line and not be swallowed as the missing third byte.
    QTest::newRow("cut sequence before LF") << QByteArray("\xE2\x82\nx")
                                            << QStringList{QString(2, replacement), "x"} << true;
    // The stream drops a cut sequence at the very end without a trace.
    QTest::newRow("cut sequence at the end") << QByteArray("x\xE2\x82")
                                             << QStringList{QString("x") + QString(2, replacement)} << false;
    // The length is passed because the constructor would otherwise stop at the NUL, as it would in
    // the UTF-16 and UTF-32 rows.
    QTest::newRow("NUL inside") << QByteArray("a\0b\n", 4) << QStringList{QString("a") + QChar(0) + "b"} << true;
    QTest::newRow("UTF-16LE BOM") << QByteArray("\xFF\xFE" "a\0\n\0b\0", 8) << QStringList{"a", "b"} << true;
    QTest::newRow("UTF-16BE BOM") << QByteArray("\xFE\xFF\0a\0\r\0\n\0b", 10) << QStringList{"a", "b"} << true;
    // This mark begins with the same two bytes as the UTF-16LE one, so it has to be recognised
    // first; taken as UTF-16, the line would be "a" between two NULs.
    QTest::newRow("UTF-32LE BOM") << QByteArray("\xFF\xFE\0\0" "a\0\0\0", 8) << QStringList{"a"} << true;
    QTest::newRow("CRLF across stream buffer") << bufferFill + "\r\nb" << QStringList{bufferFill, "b"} << true;
    QTest::newRow("sequence across stream buffer")
        << bufferFill + "\xC3\xA9\nb" << QStringList{QString(bufferFill) + QChar(0xE9), "b"} << true;
}

void tst_LineReader::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QFETCH(bool, asTextStream);

    const QStringList lines = readerLines(bytes);
    QVERIFY2(lines == expected, qPrintable("read " + codes(lines) + ", expected " + codes(expected)));
    // Both overloads of readLine must cut the text at the same places.
    QVERIFY2(readerLineRefs(bytes) == lines, "reading by reference gives other lines than reading copies");
    // Holds the table itself against the stream, so a wrong expectation cannot pass just because
    // the reader shares the mistake.
    if (asTextStream) {
        const QStringList streamLines = textStreamLines(bytes);
        QVERIFY2(streamLines == expected, qPrintable("the text stream reads " + codes(streamLines)));
    }
}

// Random files over bytes that make line ends, byte-order marks and malformed
// or cut UTF-8. Each ends in an ASCII byte: a cut sequence at the very end is
// read differently on purpose (see lines()).
void tst_LineReader::randomBytesReadAsTextStreamDoes()
{
    // Holds the bytes of whole sequences, such as C3 A9, E2 82 AC and the mark EF BB BF, so random
    // picks produce complete, cut and jumbled ones.
    static const char alphabet[] = {'a',  ' ',  '\t', '\r', '\n', '\0', '\xC3', '\xA9', '\xE2', '\x82', '\xAC',
                                    '\xEF', '\xBB', '\xBF', '\xF0', '\x9F', '\x98', '\x80', '\xFF', '\xED', '\xA0'};
    static const char endings[] = {'a', '\r', '\n', ' '};
    // The seed is fixed, so each run tests the same files and a failure can be repeated.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        // Gives 0 to 39 bytes, so with the ending a file has 1 to 40.
        const int length = random.bounded(40);
        for (int i = 0; i < length; ++i)
            bytes.append(alphabet[random.bounded(int(sizeof alphabet))]);
        bytes.append(endings[random.bounded(int(sizeof endings))]);
        const QStringList lines = readerLines(bytes);
        const QStringList expected = textStreamLines(bytes);
        QVERIFY2(lines == expected, qPrintable("bytes " + bytes.toHex(' ') + ": read " + codes(lines)
                                               + ", the text stream reads " + codes(expected)));
    }
}

// Sequences at the edges of well-formed UTF-8, in the middle of a line and
// cut by the line end, decode as the text stream decodes them.
void tst_LineReader::sequencesDecodeAsTextStreamDoes_data()
{
    QTest::addColumn<QByteArray>("sequence");
    QTest::newRow("U+0080") << QByteArray("\xC2\x80");
    QTest::newRow("U+07FF") << QByteArray("\xDF\xBF");
    // C0 80 and C1 BF would spell U+0000 and U+007F, which fit in one byte; the longer spelling is
    // malformed.
    QTest::newRow("overlong 2 C0") << QByteArray("\xC0\x80");
    QTest::newRow("overlong 2 C1") << QByteArray("\xC1\xBF");
    // Would spell U+07FF in three bytes. The next row, one step higher, is the first well-formed
    // sequence with this lead byte.
    QTest::newRow("overlong 3") << QByteArray("\xE0\x9F\xBF");
    QTest::newRow("U+0800") << QByteArray("\xE0\xA0\x80");
    // The last code point before the surrogates, followed by the last surrogate and the first code
    // point after them.
    QTest::newRow("U+D7FF") << QByteArray("\xED\x9F\xBF");
    QTest::newRow("U+DFFF encoded") << QByteArray("\xED\xBF\xBF");
    QTest::newRow("U+E000") << QByteArray("\xEE\x80\x80");
    QTest::newRow("U+FDCF") << QByteArray("\xEF\xB7\x8F");
    // U+FDD0 to U+FDEF are noncharacters: encoded correctly, yet a decoder may treat them
    // differently from their neighbour U+FDCF.
    QTest::newRow("U+FDD0") << QByteArray("\xEF\xB7\x90");
    QTest::newRow("U+FDEF") << QByteArray("\xEF\xB7\xAF");
    QTest::newRow("U+FEFF") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("U+FFFD") << QByteArray("\xEF\xBF\xBD");
    QTest::newRow("U+FFFE") << QByteArray("\xEF\xBF\xBE");
    QTest::newRow("U+FFFF") << QByteArray("\xEF\xBF\xBF");
    QTest::newRow("overlong 4") << QByteArray("\xF0\x8F\xBF\xBF");
    QTest::newRow("U+10000") << QByteArray("\xF0\x90\x80\x80");
    QTest::newRow("U+1FFFE") << QByteArray("\xF0\x9F\xBF\xBE");
    QTest::newRow("U+10FFFF") << QByteArray("\xF4\x8F\xBF\xBF");
    // One past U+10FFFF, the highest code point, though the lead byte F4 is valid in the row
    // before the last one of that range.
    QTest::newRow("U+110000") << QByteArray("\xF4\x90\x80\x80");
    QTest::newRow("lead F5") << QByteArray("\xF5\x80\x80\x80");
    QTest::newRow("lone continuation") << QByteArray("\x80");
    QTest::newRow("lead then ASCII") << QByteArray("\xE2" "a");
    // The first lead has no continuation byte, while the second forms a complete letter with A9; a
    // decoder must not skip that one along with the first.
    QTest::newRow("two leads") << QByteArray("\xC3\xC3\xA9");
}

void tst_LineReader::sequencesDecodeAsTextStreamDoes()
{
    QFETCH(QByteArray, sequence);
    // Places the sequence inside a line, at the start of the file, without its last byte before an
    // LF, and twice in a row on a later line. At the start, EF BB BF acts as a byte-order mark and
    // not as text.
    const QList<QByteArray> files{"a" + sequence + "b\n", sequence + "\n", "a" + sequence.left(sequence.size() - 1) + "\nb",
                                  "x\n" + sequence + sequence + "y"};
    for (const QByteArray &bytes : files) {
        const QStringList lines = readerLines(bytes);
        const QStringList expected = textStreamLines(bytes);
        QVERIFY2(lines == expected, qPrintable("bytes " + bytes.toHex(' ') + ": read " + codes(lines)
                                               + ", the text stream reads " + codes(expected)));
    }
}

// Random text over code points of every UTF-8 length, written as UTF-8, reads
// back as the same lines.
void tst_LineReader::randomWellFormedTextReadBack()
{
    // Lower bounds are included and upper ones are not. Starting at 0x20 keeps CR and LF out of
    // the lines, and the gap from 0xD800 to 0xE000 leaves out the surrogates.
    static const uint bounds[][2] = {{0x20, 0x7F}, {0x80, 0x800}, {0x800, 0xD800}, {0xE000, 0x10000},
                                     {0x10000, 0x110000}};
    QRandomGenerator random(20261218);
    for (int round = 0; round < 2000; ++round) {
        QStringList written;
        const int lineCount = 1 + random.bounded(4);
        for (int l = 0; l < lineCount; ++l) {
            QString line;
            const int length = random.bounded(12);
            for (int i = 0; i < length; ++i) {
                const auto &range = bounds[random.bounded(int(sizeof bounds / sizeof bounds[0]))];
                // For the second range this adds 0 to 0x77F to 0x80, giving 0x80 to 0x7FF.
                const uint code = range[0] + random.bounded(range[1] - range[0]);
                // Skipped without a substitute, so a line can come out shorter than `length`.
                if (QChar::isNonCharacter(code))
                    continue;
                line += QString::fromUcs4(&code, 1);
            }
            written.append(line);
        }
        // The final LF is needed when the last line is empty: "a" and "" joined give "a\n", which
        // reads back as one line, while "a\n\n" gives both.
        const QByteArray bytes = written.join(QLatin1Char('\n')).toUtf8() + '\n';
        const QStringList lines = readerLines(bytes);
        QVERIFY2(lines == written, qPrintable("bytes " + bytes.toHex(' ') + ": read " + codes(lines)
                                              + ", written " + codes(written)));
    }
}

// ASCII is widened sixteen bytes at a time: a letter beyond ASCII at any
// place of a block, alone or followed by more, cuts the run exactly there.
void tst_LineReader::lettersBeyondAsciiAtEveryPlaceOfABlock()
{
    const QList<QByteArray> letters{"\xC3\xA9", "\xE2\x82\xAC\xC3\xA4", "\xF0\x9F\x98\x80"};
    for (const QByteArray &letter : letters) {
        // Places 0 to 31 cover each position in two blocks of sixteen, and 32 and 33 reach into a
        // third.
        for (int place = 0; place < 34; ++place) {
            // The 40 letters of ASCII are split around the place, so the run after it also varies
            // in length. The second line ends the file right after a letter, with no line end.
            const QByteArray bytes = QByteArray(place, 'a') + letter + QByteArray(40 - place, 'b') + "\nc" + letter;
            const QStringList lines = readerLines(bytes);
            // Splitting at LF gives the reader's lines here because the bytes hold no CR and do
            // not end in LF.
            const QStringList written = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
            QVERIFY2(lines == written, qPrintable("bytes " + bytes.toHex(' ') + ": read " + codes(lines)
                                                  + ", written " + codes(written)));
        }
    }
}

// Readers on one thread, one after another and alive at the same time, each
// read their own bytes whole.
void tst_LineReader::readersOneAfterAnotherAndAtOnce()
{
    const QByteArray longFile = QByteArray(5000, 'L') + "\n\xC3\xA9";
    QCOMPARE(readerLines(longFile), (QStringList{QString(5000, QLatin1Char('L')), QString(QChar(0xE9))}));
    // The short read follows the long one, so characters left from the 5000 would show up in it.
    QCOMPARE(readerLines("ab\ncd"), (QStringList{"ab", "cd"}));

    LineReader outer(QByteArray("outer\nfirst"));
    QStringRef outerLine;
    // Leaves this reader halfway through its text while others are created, read and destroyed.
    QVERIFY(outer.readLine(&outerLine));
    QCOMPARE(readerLines("inner one\ninner two"), (QStringList{"inner one", "inner two"}));
    {
        // The inner reader is destroyed at the end of this block, before the outer one reads on,
        // so its end must not disturb the outer's text or place.
        LineReader inner(QByteArray("X"));
        QCOMPARE(inner.text(), QString("X"));
        QVERIFY2(outer.text() == QString("outer\nfirst"), qPrintable("a second reader changed the first's text to "
                                                                     + outer.text()));
    }
    QVERIFY(outer.readLine(&outerLine));
    QCOMPARE(outerLine.toString(), QString("first"));
}

// A line kept from a small file holds no more memory than its own text, even
// when a larger file was read before it on the same thread.
void tst_LineReader::lineOfWholeFileHoldsNoLargerBuffer()
{
    const int large = 100000;
    // The large read has to come first, since a small one alone could not show that its room is
    // passed on. value(0) gives an empty string if no line was read, so the check fails instead of
    // crashing.
    QCOMPARE(readerLines(QByteArray(large, 'x') + "\ny").value(0).size(), large);
    LineReader reader(QByteArray("small"));
    QString line;
    QVERIFY(reader.readLine(&line));
    QCOMPARE(line, QString("small"));
    // The limit leaves room for ordinary rounding up of allocations but lies far below the 100000
    // characters read before.
    QVERIFY2(line.capacity() < 1000, qPrintable(QString("a line of 5 characters holds room for %1")
                                                    .arg(line.capacity())));
}

void tst_LineReader::readsWhatIsLeftOnDevice()
{
    QBuffer buffer;
    // Comes before open because a QBuffer that is already open refuses new data.
    buffer.setData("skip\nfirst\nsecond");
    buffer.open(QIODevice::ReadOnly);
    // Skips the five bytes of "skip\n", so a reader that went back to the start would return an
    // extra line.
    buffer.seek(5);
    LineReader reader(buffer);
    QString line;
    QStringList lines;
    while (reader.readLine(&line))
        lines.append(line);
    QCOMPARE(lines, (QStringList{"first", "second"}));
    QVERIFY2(buffer.atEnd(), "the reader left bytes on the device");
}

void tst_LineReader::endLeavesLineAlone()
{
    LineReader reader(QByteArray("only"));
    QVERIFY(!reader.atEnd());
    QString line;
    QVERIFY(reader.readLine(&line));
    // The end shows as soon as the last line is handed out, without a failed read first.
    QVERIFY2(reader.atEnd(), "not at the end after the last line");
    QVERIFY2(!reader.readLine(&line), "read a line past the end");
    // The failed read must not clear the string, so a caller still has the last line after its
    // loop.
    QCOMPARE(line, QString("only"));
}

QTEST_APPLESS_MAIN(tst_LineReader)
#include "tst_linereader.moc"
