/*
 * In-memory text goes through the readers for properties, translation and markup files, and the
 * handler calls that come back are compared with expected ones. A handler call is flattened to one
 * string and the way the read ended is added as the last string, so one list comparison covers the
 * content, the order of calls and what was delivered before a refusal. Further tests cover the
 * line and file a refusal names, plain line reading and the order of annotations. The last one
 * sets the line matchers against their regular expressions on random lines.
 */
#include "datafilegrammar_v1_0.h"
#include "datafilereaders_v1_0.h"
#include "testsupport.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtTest>

using namespace spec::v1_0;

// Qt Test calls the private slots itself. A slot ending in _data fills the table for the slot of
// the same name without that ending, which then runs once per row, so both must be renamed
// together.
class tst_DataFileReaders : public QObject
{
    Q_OBJECT

private slots:
    void propertiesFile_data();
    void propertiesFile();
    void translationFile_data();
    void translationFile();
    void markupFile_data();
    void markupFile();
    void refusalNamesItsLine_data();
    void refusalNamesItsLine();
    void contentLines_data();
    void contentLines();
    void annotationOrder_data();
    void annotationOrder();
    void matchersAnswerAsExpressions();
};

namespace {

// Each handler call is rendered as one text; lines as "[line]" each, so that
// no lines ("") and one empty line ("[]") differ.
QString renderLines(const SectionLines &lines)
{
    QString text;
    for (const QString &line : lines.texts())
        text += QLatin1Char('[') + line + QLatin1Char(']');
    return text;
}

QString renderLanguage(const QStringRef &language)
{
    // A null reference means that no language was given. An empty but non-null one would render as
    // "" and so fail a row that expects "null".
    return language.isNull() ? QStringLiteral("null") : language.toString();
}

// Runs `read` over a device holding `text` and returns its handler calls,
// followed by "ok" or the exception it ended with.
QStringList run(const QByteArray &text, const std::function<void(QIODevice &, QStringList &)> &read)
{
    // The data must be set before the buffer is opened, since QBuffer ignores setData() while it
    // is open. Opening without the Text flag lets "\r\n" reach the reader unchanged, which the
    // CRLF rows depend on.
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    QStringList calls;
    // The handler appends to `calls` while the read is running, so sections delivered before an
    // exception stay in the list and the ending follows them.
    const QString end = testsupport::outcome([&] { read(buffer, calls); });
    calls.append(end);
    return calls;
}

const QString ok = QStringLiteral("ok");

// The refusal `text` of line `number`, which shows `line`.
QString refusedLine(const char *text, int number, const QString &line)
{
    // The line is filled in last, so a percent sign in it cannot be taken for a place marker by a
    // later arg().
    return QStringLiteral("FrontendException: %1, line %2: '%3'").arg(QLatin1String(text)).arg(number).arg(line);
}

QString invalidMarkup(int number, const QString &line)
{
    return refusedLine("invalid line in markup file", number, line);
}

QString invalidText(int number, const QString &line) { return refusedLine("invalid line in text file", number, line); }

// The properties reader's text quotes the line already.
QString invalidProperty(const QString &line, int number)
{
    // Here the line is filled in before the number, so a row's line must not contain a marker such
    // as %2, which the second arg() would fill.
    return QStringLiteral("FrontendException: invalid line in properties file : '%1', line %2").arg(line).arg(number);
}

} // namespace

void tst_DataFileReaders::propertiesFile_data()
{
    // Column names and types must match the QFETCH calls of the test slot, and the values of a row
    // follow the order in which the columns were added.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("empty file") << QByteArray() << QStringList{ok};
    // Text without any header is dropped silently here, whereas the translation reader delivers it
    // with a null language.
    QTest::newRow("no header") << QByteArray("\tx\n\n\ty\n") << QStringList{ok};
    // Expected strings read property|language|lines, with "null" for a header without brackets.
    QTest::newRow("section") << QByteArray("name:\n\tAlice\n") << QStringList{"name|null|[Alice]", ok};
    QTest::newRow("section with language") << QByteArray("name [en]:\n\tx\n\ty\n")
                                           << QStringList{"name|en|[x][y]", ok};
    // A header with nothing under it still causes a call, both when the next header arrives and at
    // the end of the file.
    QTest::newRow("header after header and at the end")
        << QByteArray("a:\nb [de]:\n") << QStringList{"a|null|", "b|de|", ok};
    // Early lines are not lost: they are put in front of the first section's own lines, blank ones
    // included.
    QTest::newRow("lines before the first header")
        << QByteArray("\n\tx\n\n\ty\nname:\n\tz\n") << QStringList{"name|null|[][x][][y][z]", ok};
    // Blank lines are held back until text follows. The two between x and y therefore appear as
    // [][], while the two after y and the one after z vanish.
    QTest::newRow("blank lines inside and at the end")
        << QByteArray("a:\n\tx\n\n\t \t\n\ty\n\n \nb:\n\tz\n\n")
        << QStringList{"a|null|[x][][][y]", "b|null|[z]", ok};
    // A lone tab counts as blank, and with no text after it, it is dropped like other trailing
    // blank lines.
    QTest::newRow("tab line is an empty text") << QByteArray("a:\n\t\n") << QStringList{"a|null|", ok};
    // Repeated headers are not merged; they give two calls in file order.
    QTest::newRow("same property and language twice")
        << QByteArray("a [en]:\n\tx\na [en]:\n\ty\n") << QStringList{"a|en|[x]", "a|en|[y]", ok};
    // White space is accepted before and inside the brackets and on both sides of the colon. The
    // translation reader is stricter and refuses it inside the brackets.
    QTest::newRow("white space in headers")
        << QByteArray("name \t[ en\t]\t:  \n\tx\nb\t: \n") << QStringList{"name|en|[x]", "b|null|", ok};
    QTest::newRow("identifiers with hyphen and underscore")
        << QByteArray("-date_comment-2 [_e-n]:\n") << QStringList{"-date_comment-2|_e-n|", ok};
    // Exactly one leading tab is removed; a second tab and trailing blanks belong to the text.
    QTest::newRow("content keeps tabs and trailing blanks")
        << QByteArray("a:\n\t\tx\ty  \n") << QStringList{"a|null|[\tx\ty  ]", ok};
    QTest::newRow("CRLF") << QByteArray("a [de]:\r\n\tx\r\n\r\n\ty\r\n") << QStringList{"a|de|[x][][y]", ok};
    QTest::newRow("no final line end") << QByteArray("a:\n\tx") << QStringList{"a|null|[x]", ok};
    QTest::newRow("language without property")
        << QByteArray("a:\n\tx\n[en]:\n") << QStringList{invalidProperty("[en]:", 3)};
    QTest::newRow("invalid line ends the read")
        << QByteArray("a:\n\tx\nb:\n\ty\ngarbage here\n\tz\n")
        << QStringList{"a|null|[x]", invalidProperty("garbage here", 5)};
    QTest::newRow("identifier starting with a digit") << QByteArray("2a:\n") << QStringList{invalidProperty("2a:", 1)};
    QTest::newRow("header without colon") << QByteArray("name [en]\n") << QStringList{invalidProperty("name [en]", 1)};
    QTest::newRow("blank inside identifier") << QByteArray("na me:\n") << QStringList{invalidProperty("na me:", 1)};
    // A refused line is quoted by its start only: it may be as long as the file.
    const QByteArray longLine = QByteArray(200, 'x') + QByteArray(100000, 'y');
    // The quote keeps 200 characters and adds an ellipsis (U+2026) to show that something was cut.
    QTest::newRow("long line quoted by its start")
        << longLine << QStringList{invalidProperty(QString(200, QLatin1Char('x')) + QChar(0x2026), 1)};
    QTest::newRow("line of exactly 200 quoted whole")
        << QByteArray(200, 'x') << QStringList{invalidProperty(QString(200, QLatin1Char('x')), 1)};
    // The four bytes after the 199 x's become two UTF-16 units, numbers 200 and 201. A cut after
    // 200 units would keep half of the pair, so the quote stops at 199.
    const QByteArray pairAtTheCut = QByteArray(199, 'x') + "\xf0\x9f\x98\x80" + "z";
    QTest::newRow("surrogate pair at the cut is not split")
        << pairAtTheCut << QStringList{invalidProperty(QString(199, QLatin1Char('x')) + QChar(0x2026), 1)};
}

void tst_DataFileReaders::propertiesFile()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, calls);
    // The handler turns its arguments into strings at once, because a QStringRef merely points
    // into text owned elsewhere and may not be kept past the call.
    const QStringList actual = run(text, [](QIODevice &device, QStringList &out) {
        parsePropertiesFile(device, [&](const QStringRef &property, const QStringRef &language, const SectionLines &lines) {
            out.append(property.toString() + "|" + renderLanguage(language) + "|" + renderLines(lines));
        });
    });
    QCOMPARE(actual, calls);
}

void tst_DataFileReaders::translationFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("empty file") << QByteArray() << QStringList{ok};
    QTest::newRow("sections") << QByteArray("[en]:\n\tHello\n\tWorld\n[de]:\n\tHallo\n")
                              << QStringList{"en|[Hello][World]", "de|[Hallo]", ok};
    // Unlike a property, a language header without lines causes no call: of the three headers
    // here, just "de" has text and is delivered.
    QTest::newRow("header without lines")
        << QByteArray("[en]:\n[de]:\n\tx\n[en]:\n") << QStringList{"de|[x]", ok};
    QTest::newRow("same language twice")
        << QByteArray("[en]:\n\ta\n[en]:\n\tb\n") << QStringList{"en|[a]", "en|[b]", ok};
    // Text ahead of the first header forms a section of its own with a null language, instead of
    // joining the first one as in a properties file.
    QTest::newRow("lines before the first header")
        << QByteArray("\tx\n[en]:\n\ty\n") << QStringList{"null|[x]", "en|[y]", ok};
    QTest::newRow("no header") << QByteArray("\tx\n") << QStringList{"null|[x]", ok};
    QTest::newRow("blank lines inside and at the end")
        << QByteArray("[en]:\n\ta\n\n\t\n\tb\n\n[de]:\n\tc\n \n") << QStringList{"en|[a][][][b]", "de|[c]", ok};
    // Only a delivered section resets the held-back blank lines.
    QTest::newRow("blank lines under a header without lines")
        << QByteArray("[en]:\n\n[de]:\n\tx\n") << QStringList{"de|[][x]", ok};
    QTest::newRow("white space around the colon")
        << QByteArray("[en] \t: \n\tx\n") << QStringList{"en|[x]", ok};
    QTest::newRow("white space inside the brackets") << QByteArray("[ en]:\n") << QStringList{invalidText(1, "[ en]:")};
    QTest::newRow("content keeps tabs and trailing blanks")
        << QByteArray("[en]:\n\t\tx \n") << QStringList{"en|[\tx ]", ok};
    QTest::newRow("CRLF and no final line end")
        << QByteArray("[de]:\r\n\tx\r\n\ty") << QStringList{"de|[x][y]", ok};
    QTest::newRow("invalid line ends the read")
        << QByteArray("[en]:\n\tx\n[de]:\n\ty\nplain\n") << QStringList{"en|[x]", invalidText(5, "plain")};
}

void tst_DataFileReaders::translationFile()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, calls);
    const QStringList actual = run(text, [](QIODevice &device, QStringList &out) {
        parseTranslationFile(device, [&](const QStringRef &language, const SectionLines &lines) {
            out.append(renderLanguage(language) + "|" + renderLines(lines));
        });
    });
    QCOMPARE(actual, calls);
}

void tst_DataFileReaders::markupFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("empty file") << QByteArray() << QStringList{ok};
    // Expected strings read begin-end|punctuation|groups, the punctuation being the enum's number:
    // 0 for none, 1 for "|" and 2 for "|.". Groups come out ordered by language, so "de" precedes
    // "en" although the file has them the other way round.
    QTest::newRow("annotation with groups")
        << QByteArray("@p1w2-p3w4|:\n\t[en]\n\t\tHello\n\t\tWorld\n\t[de]\n\t\tHallo\n")
        << QStringList{"1.2-3.4|1|de=[Hallo];en=[Hello][World]", ok};
    // An annotation without an end gets its begin as the end, so both headers give 5.6-5.6 and
    // differ in punctuation alone.
    QTest::newRow("one word and an equal end")
        << QByteArray("@p5w6:\n@p5w6-p5w6|.:\n") << QStringList{"5.6-5.6|0|", "5.6-5.6|2|", ok};
    QTest::newRow("white space around dash and colon")
        << QByteArray("@p1w2 \t- p3w4|. \t: \n\t[ en ] \t\n") << QStringList{"1.2-3.4|2|en=", ok};
    // Blanks may surround the dash and the colon, but the punctuation must directly follow the
    // position before it.
    QTest::newRow("white space before the punctuation")
        << QByteArray("@p1w2 |:\n") << QStringList{invalidMarkup(1, "@p1w2 |:")};
    QTest::newRow("leading zeros") << QByteArray("@p007w01:\n") << QStringList{"7.1-7.1|0|", ok};
    // A range check must look at the value, not at the count of digits: after the zeros, this
    // number still fits 32 bits.
    QTest::newRow("more leading zeros than a number has digits")
        << QByteArray("@p000000000000000000000004294967295w01:\n") << QStringList{"4294967295.1-4294967295.1|0|", ok};
    QTest::newRow("annotations without text")
        << QByteArray("@p1w1:\n@p2w2:\n\t[en]\n") << QStringList{"1.1-1.1|0|", "2.2-2.2|0|en=", ok};
    // Comment text that comes before any group header is kept and becomes the start of the first
    // group.
    QTest::newRow("text before the first group starts it")
        << QByteArray("@p1w1:\n\t\ta\n\t[en]\n\t\tb\n") << QStringList{"1.1-1.1|0|en=[a][b]", ok};
    // Such early text does not outlive its annotation: the next header discards it, so "a" does
    // not turn up in the "de" group of 2.2.
    QTest::newRow("text without a group is dropped")
        << QByteArray("@p1w1:\n\t\ta\n@p2w2:\n\t[de]\n\t\tb\n") << QStringList{"1.1-1.1|0|", "2.2-2.2|0|de=[b]", ok};
    // A repeated language replaces the earlier group, so "a" is gone. The other two readers would
    // deliver both sections.
    QTest::newRow("same language twice")
        << QByteArray("@p1w1:\n\t[en]\n\t\ta\n\t[en]\n\t\tb\n") << QStringList{"1.1-1.1|0|en=[b]", ok};
    // The blank line after "a" is held back and comes out before the next text, even though that
    // text is in another group: "en" gets [a] and "de" gets [][b].
    QTest::newRow("blank lines across group headers")
        << QByteArray("@p1w1:\n\t[en]\n\t\ta\n\n\t[de]\n\t\tb\n") << QStringList{"1.1-1.1|0|de=[][b];en=[a]", ok};
    // An annotation header clears held-back blank lines, which a group header does not.
    QTest::newRow("blank lines reset at annotation headers")
        << QByteArray("@p1w1:\n\t[en]\n\t\ta\n\n@p2w2:\n\t[en]\n\t\tb\n")
        << QStringList{"1.1-1.1|0|en=[a]", "2.2-2.2|0|en=[b]", ok};
    QTest::newRow("blank comment lines")
        << QByteArray("@p1w1:\n\t[en]\n\t\ta\n\t\t  \n\t\tb\n\t\t\n") << QStringList{"1.1-1.1|0|en=[a][][b]", ok};
    // Two leading tabs are removed and the rest is taken as it is. "[de]" behind two tabs is
    // therefore text and opens no group, and a "\r" inside the line survives.
    QTest::newRow("comment text keeps tabs, blanks and brackets")
        << QByteArray("@p1w1:\n\t[en]\n\t\t[de]\n\t\t a\tb \n\t\tx\ry\n")
        << QStringList{"1.1-1.1|0|en=[[de]][ a\tb ][x\ry]", ok};
    QTest::newRow("lines before the first annotation are dropped")
        << QByteArray("\t[en]\n\t\tx\n\n@p1w1:\n\t[de]\n\t\ty\n") << QStringList{"1.1-1.1|0|de=[y]", ok};
    QTest::newRow("no annotation header") << QByteArray("\t[en]\n\t\tx\n") << QStringList{ok};
    // Lines before the first annotation are dropped but still checked, so an invalid one ends the
    // read.
    QTest::newRow("invalid line before the first annotation")
        << QByteArray("garbage\n@p1w1:\n") << QStringList{invalidMarkup(1, "garbage")};
    QTest::newRow("invalid line ends the read")
        << QByteArray("@p1w1:\n\t[en]\n\t\ta\n@p2w2:\n\tone tab\n") << QStringList{"1.1-1.1|0|en=[a]", invalidMarkup(5, "\tone tab")};
    QTest::newRow("CRLF and no final line end")
        << QByteArray("@p1w1|:\r\n\t[en]\r\n\t\ta\r\n\t\tb") << QStringList{"1.1-1.1|1|en=[a][b]", ok};
    QTest::newRow("largest 32-bit numbers")
        << QByteArray("@p4294967295w4294967295:\n")
        << QStringList{"4294967295.4294967295-4294967295.4294967295|0|", ok};
    // 4294967296 is 2^32 and would become 0 if cut to 32 bits, so it must be refused and not
    // wrapped.
    QTest::newRow("33-bit paragraph") << QByteArray("@p4294967296w1:\n") << QStringList{invalidMarkup(1, "@p4294967296w1:")};
    // Cut to 32 bits, this end word would become 1 and pass for a valid p1w1, which makes a
    // missing check on the end position visible.
    QTest::newRow("33-bit end word") << QByteArray("@p1w1-p1w4294967297:\n") << QStringList{invalidMarkup(1, "@p1w1-p1w4294967297:")};
    // 2^64 would wrap to 0 even in a 64-bit sum, so the overflow has to be noticed while the
    // digits are being read.
    QTest::newRow("number beyond 64 bits") << QByteArray("@p1w18446744073709551616:\n") << QStringList{invalidMarkup(1, "@p1w18446744073709551616:")};
    // A refused header does not close the annotation before it.
    QTest::newRow("wide number after an annotation")
        << QByteArray("@p1w1:\n\t[en]\n@p99999999999w1:\n") << QStringList{invalidMarkup(3, "@p99999999999w1:")};
}

void tst_DataFileReaders::markupFile()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, calls);
    const QStringList actual = run(text, [](QIODevice &device, QStringList &out) {
        parseMarkupFile(device, [&](quint64 pbegin, quint64 wbegin, quint64 pend, quint64 wend, OptionPunc punc,
                                    const LanguageGroups &groups) {
            QStringList shown;
            for (const LanguageGroup &group : groups)
                shown.append(group.language.toString() + "=" + renderLines(group.lines));
            // The groups are appended after the arg() calls, which keeps percent signs in comment
            // text from being replaced.
            out.append(QString("%1.%2-%3.%4|%5|").arg(pbegin).arg(wbegin).arg(pend).arg(wend).arg(int(punc))
                       + shown.join(";"));
        });
    });
    QCOMPARE(actual, calls);
}

// A refusal met in the middle of a file, named as the store names it: the
// file after the refusal's own text, then the line as the file counts it.
void tst_DataFileReaders::refusalNamesItsLine_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");

    // This must match the name given to nameFile() in the test slot. It belongs right before ",
    // line N".
    const QString file = QStringLiteral(" (letter/1/1/person-ref)");
    // Blank lines count too: the empty line is number 4, "@p2w2:" is 5 and "\tbad" is 7.
    QTest::newRow("markup")
        << "markup" << QByteArray("@p1w1:\n\t[en]\n\t\ta\n\n@p2w2:\n\t[de]\n\tbad\n@p3w3:\n\t[en]\n")
        << "invalid line in markup file" + file + ", line 7: '\tbad'";
    // Only "\n" ends a line: a lone "\r" stays in its line.
    QTest::newRow("markup, CRLF and a lone CR")
        << "markup" << QByteArray("@p1w1:\r\n\t[en]\r\n\t\tx\ry\r\n\t\tz\r\n\tbad\r\n\t\tw\r\n")
        << "invalid line in markup file" + file + ", line 5: '\tbad'";
    QTest::newRow("markup, line shown by its start")
        << "markup" << QByteArray("@p1w1:\n\t[en]\n") + QByteArray(300, 'x') + "\n@p2w2:\n"
        << "invalid line in markup file" + file + ", line 3: '" + QString(200, 'x') + QChar(0x2026) + "'";
    QTest::newRow("translation") << "translation" << QByteArray("[en]:\n\tx\n\n[de]:\n\ty\nplain\n[fr]:\n\tz\n")
                                 << "invalid line in text file" + file + ", line 6: 'plain'";
    QTest::newRow("properties") << "properties" << QByteArray("a:\n\tx\nb [en]:\n\ty\ngarbage\nc:\n")
                                << "invalid line in properties file : 'garbage'" + file + ", line 5";
    // A handler's refusal names the header of the section it was handed.
    QTest::newRow("markup handler")
        << "markup" << QByteArray("@p1w1:\n\t[en]\n\t\ta\n@p2w2|:\n\t[en]\n\t\tb\n\t[xx]\n\t\tc\n@p3w3:\n")
        << "No such language" + file + ", line 4: '@p2w2|:'";
    QTest::newRow("translation handler") << "translation" << QByteArray("[en]:\n\tx\n[xx]:\n\n\ty\n")
                                         << "No such language" + file + ", line 3: '[xx]:'";
    QTest::newRow("properties handler") << "properties" << QByteArray("a:\n\tx\nb [xx]:\n\ty\nc:\n\tz\n")
                                        << "No such language" + file + ", line 3: 'b [xx]:'";
}

void tst_DataFileReaders::refusalNamesItsLine()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    // Stands in for a handler that rejects a language. Its exception carries neither line nor
    // file, so the line and the quoted header can only come from the reader that the exception
    // passes through.
    const auto refuse = [](QStringView language) {
        if (language == QLatin1String("xx"))
            throw FrontendException(QStringLiteral("No such language"));
    };
    QBuffer device;
    device.setData(text);
    device.open(QIODevice::ReadOnly);
    QString refusal;
    try {
        if (kind == QLatin1String("markup")) {
            parseMarkupFile(device, [&](quint64, quint64, quint64, quint64, OptionPunc,
                                        const LanguageGroups &groups) {
                for (const LanguageGroup &group : groups)
                    refuse(group.language);
            });
        } else if (kind == QLatin1String("translation")) {
            parseTranslationFile(device, [&](const QStringRef &language, const SectionLines &) { refuse(language); });
        } else {
            parsePropertiesFile(device, [&](const QStringRef &, const QStringRef &language, const SectionLines &) {
                refuse(language);
            });
        }
    } catch (Exception &e) {
        // Catching by reference lets nameFile() change the exception itself; the message has to be
        // read afterwards to include the file.
        e.nameFile(QStringLiteral("letter/1/1/person-ref"));
        refusal = e.message;
    }
    // An empty text means that nothing was thrown, which would otherwise show up as a puzzling
    // mismatch of messages.
    QVERIFY2(!refusal.isEmpty(), "the file was not refused");
    QCOMPARE(refusal, message);
}

void tst_DataFileReaders::contentLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty file") << QByteArray() << QStringList();
    // Nothing is held back or dropped here: five line ends give five lines, and the last "\n" does
    // not start a sixth.
    QTest::newRow("empty lines kept") << QByteArray("a\n\n\tb \n\n\n") << QStringList{"a", "", "\tb ", "", ""};
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("any line accepted") << QByteArray("@p1w1:\n[en]:\n") << QStringList{"@p1w1:", "[en]:"};
}

void tst_DataFileReaders::contentLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    QCOMPARE(readContentLines(buffer), lines);
}

void tst_DataFileReaders::annotationOrder_data()
{
    QTest::addColumn<QList<quint32>>("a");
    QTest::addColumn<QList<quint32>>("b");
    QTest::addColumn<bool>("less");

    using L = QList<quint32>;
    // Equal positions must give false in both directions, as sorting requires of a "less"
    // function.
    QTest::newRow("equal") << L{1, 2, 3, 4} << L{1, 2, 3, 4} << false;
    // The smaller first number wins although the other three are larger, so the comparison must
    // stop at the first difference.
    QTest::newRow("first paragraph decides") << L{1, 9, 9, 9} << L{2, 1, 1, 1} << true;
    QTest::newRow("first word next") << L{1, 1, 9, 9} << L{1, 2, 1, 1} << true;
    QTest::newRow("last paragraph next") << L{1, 1, 1, 9} << L{1, 1, 2, 1} << true;
    QTest::newRow("last word last") << L{1, 1, 1, 1} << L{1, 1, 1, 2} << true;
    // As a signed 32-bit number 0x80000000 would be negative and come before 1.
    QTest::newRow("unsigned") << L{1, 1, 1, 1} << L{0x80000000u, 1, 1, 1} << true;
}

void tst_DataFileReaders::annotationOrder()
{
    QFETCH(QList<quint32>, a);
    QFETCH(QList<quint32>, b);
    QFETCH(bool, less);
    // The remaining fields differ on purpose between the two records: the "equal" row passes only
    // if they have no say in the order.
    anon_value::Annotation first{a[0], a[1], a[2], a[3], OptionPunc_exclude, 3, 7};
    anon_value::Annotation second{b[0], b[1], b[2], b[3], OptionPunc_unset, 1, 2};
    QCOMPARE(annotationLess(first, second), less);
    // Holds for rows that put the smaller or an equal position in `a`; a new row must do the same.
    QVERIFY2(!annotationLess(second, first), "both records come before each other");
}

namespace {

// Shows the captures, null ones as "null", so that null and empty differ.
QString showCaptures(const LineCaptures &captures)
{
    QStringList shown;
    for (const QStringRef &capture : captures)
        shown.append(capture.isNull() ? QStringLiteral("null") : "'" + capture.toString() + "'");
    return shown.join(' ');
}

QString showCaptures(const QRegularExpressionMatch &match)
{
    // Slot 0 is shown as null because the matchers leave it unset, so the whole match that a
    // regular expression keeps there is not compared.
    QStringList shown{QStringLiteral("null")};
    // Runs over the size of LineCaptures, not the groups of this expression. captured() gives a
    // null string for a group that does not exist, which equals an unused slot.
    for (int group = 1; group < int(std::tuple_size<LineCaptures>::value); ++group) {
        const QString text = match.captured(group);
        shown.append(text.isNull() ? QStringLiteral("null") : "'" + text + "'");
    }
    return shown.join(' ');
}

} // namespace

// Random lines over the code units that the expressions treat specially, some
// beginning like a written header: each matcher must answer as its expression
// does, with the same captures, whatever it skips.
void tst_DataFileReaders::matchersAnswerAsExpressions()
{
    // Purely random lines would seldom get past the first characters of a header, so most rounds
    // begin with a valid piece of one; "" leaves the line wholly random.
    static const char *const starts[] = {"",      "\t",        "\t\t",   "\t[",        "\t[en", "@p1w2", "@p1w2-p3",
                                         "@p1w2|", "name",      "name [", "name [en]", "[en",  "[en]",  " "};
    static const ushort units[] = {' ', '\t', '\r', '\v', '\f', 0,   'a',  'Z',  '-',    '_',    '^',    '[',    ']', ':',
                                   '@', 'p',  'w',  '1',  '|',  '.', 0x85, 0xA0, 0xE9, 0x2028, 0x3000, 0xD83D, 0xDE00};
    using Matcher = bool (*)(const QStringRef &, LineCaptures *);
    // A matcher must stand beside the expression it replaces; a new one is covered once its pair
    // is added here.
    const std::pair<Matcher, const QRegularExpression *> matchers[] = {
        {matchPropertyHeader, &propertyHeaderExpression()},
        {matchTranslationHeader, &translationHeaderExpression()},
        {matchAnnotationHeader, &annotationHeaderExpression()},
        {matchLanguageGroupHeader, &languageGroupHeaderExpression()},
        {matchCommentTextLine, &commentTextLineExpression()}};
    // The fixed seed gives the same lines on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int round = 0; round < 30000; ++round) {
        QString text = QString::fromLatin1(starts[random.bounded(int(sizeof starts / sizeof *starts))]);
        // Adds 0 to 5 units, since bounded(6) excludes 6 and is called once per line.
        for (int length = random.bounded(6); length > 0; --length)
            text.append(QChar(units[random.bounded(int(sizeof units / sizeof *units))]));
        // Made after the last append: the reference takes its length from the text as it is now
        // and would not grow with it.
        const QStringRef line(&text);
        // Failures list the line as hexadecimal code units, because control characters would be
        // unreadable in the message.
        QStringList codes;
        for (QChar c : text)
            codes.append(QString::number(c.unicode(), 16));
        const QString shown = codes.join(' ');

        QVERIFY2(isBlankLine(line) == blankLineExpression().match(line).hasMatch(), qPrintable("blank: " + shown));
        for (const auto &matcher : matchers) {
            // Fresh for each matcher, so that the check after a failed match can tell whether the
            // matcher wrote to it.
            LineCaptures captures;
            const QRegularExpressionMatch expected = matcher.second->match(line);
            const bool matched = matcher.first(line, &captures);
            QVERIFY2(matched == expected.hasMatch(), qPrintable(matcher.second->pattern() + ": " + shown));
            if (matched)
                QVERIFY2(showCaptures(captures) == showCaptures(expected),
                         qPrintable(matcher.second->pattern() + ": " + shown + ": captures "
                                    + showCaptures(captures) + ", expected " + showCaptures(expected)));
            else
                QVERIFY2(showCaptures(captures) == showCaptures(LineCaptures()),
                         qPrintable("captures changed without a match: " + shown));
        }
    }
}

// Generates a main() without an application object, which these tests do not need. The moc output
// is included below because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_APPLESS_MAIN(tst_DataFileReaders)
#include "tst_datafilereaders.moc"
