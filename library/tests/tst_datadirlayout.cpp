// The names of a data directory's entries: how long an object's name may be
// before its file name passes what the file systems take, and how messages
// show the paths of object files.
#include "base32.h"
#include "datadirlayout_v1_0.h"
#include "keys_v1_0.h"

#include <QtTest>

using namespace spec::v1_0;

// Checks the three layout functions that turn object names into file names and back, mostly with
// tables of rows. Qt Test runs each _data slot first and then calls the slot of the same name once
// per row, so the column names and types in the two must agree. Names are stored as unpadded
// base32 of their UTF-8 bytes, which is why the rows count bits and bytes as well as characters.
// The tests touch no directory: paths are plain strings, and the last test takes its cases from
// the key tables instead of rows.
class tst_DataDirLayout : public QObject
{
    Q_OBJECT

private slots:
    void classifyObjectFileName_data();
    void classifyObjectFileName();
    void fittingObjectName_data();
    void fittingObjectName();
    void shownFile_data();
    void shownFile();
    void typeDirectoriesAreShownAsTheyAre();
};

namespace {

// The lower-case base32 form of raw bytes, which need not be UTF-8.
QString encodedBytes(const QByteArray &bytes)
{
    // The buffer is sized up front because base32Encode writes through a bare pointer. Taking
    // bytes instead of a QString lets the rows below encode sequences that no QString would
    // convert to.
    QByteArray encoded(int(base32EncodedLength(size_t(bytes.size()))), '\0');
    base32Encode(encoded.data(), reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()));
    return QString::fromLatin1(encoded).toLower();
}

} // namespace

void tst_DataDirLayout::classifyObjectFileName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name"); // the object's, unless Foreign
    // The kinds travel as int, so the enum need not be registered as a metatype to be a column; a
    // failure therefore reports numbers.
    const int written = int(layout::EntryName::Written);
    const int other = int(layout::EntryName::Other);
    const int foreign = int(layout::EntryName::Foreign);
    const QString greek = QString::fromUtf8("Ἀριστοτέλης");
    // "Ann" is 24 bits, which take five characters of five bits: 8, 5, 23, 6 and 28, that is i, f,
    // x, g and 4, the last bit being fill.
    QTest::newRow("written") << QStringLiteral("ifxg4") << written << QStringLiteral("Ann");
    QTest::newRow("written, Greek") << toBase32(greek) << written << greek;
    QTest::newRow("upper case") << QStringLiteral("IFXG4") << other << QStringLiteral("Ann");
    QTest::newRow("mixed case") << QStringLiteral("iFxG4") << other << QStringLiteral("Ann");
    QTest::newRow("upper case, Greek") << toBase32(greek).toUpper() << other << greek;
    QTest::newRow("empty") << QString() << foreign << QString();
    QTest::newRow("outside the alphabet") << QStringLiteral("ifxg1") << foreign << QString();
    QTest::newRow("fill characters") << QStringLiteral("ifxg4===") << foreign << QString();
    // Three characters carry 15 bits, one byte and seven bits over, yet one byte needs only two
    // characters and two bytes need four.
    QTest::newRow("impossible length") << QStringLiteral("ifx") << foreign << QString();
    // The final 5 stands for 11101 where 4 stands for 11100. The fill bit is set, so accepting it
    // would give "Ann" a second lower-case spelling.
    QTest::newRow("stray bits") << QStringLiteral("ifxg5") << foreign << QString();
    QTest::newRow("non-ASCII character") << QString::fromUtf8("ifxgé") << foreign << QString();
    // A decoder that skipped the U+0000 would read "ifxg4" and find "Ann".
    QTest::newRow("U+0000 in the file name") << QStringLiteral("ifx") + QChar(0) + QStringLiteral("g4") << foreign
                                             << QString();
    QTest::newRow("malformed UTF-8") << encodedBytes("An\xff") << foreign << QString();
    // The bytes C1 81 spell "A" in two bytes where one is enough; a lenient decoder would let two
    // file names stand for "AA".
    QTest::newRow("overlong UTF-8") << encodedBytes("A\xc1\x81") << foreign << QString();
    // ED A0 80 would be U+D800, half of a surrogate pair, which UTF-8 may not encode.
    QTest::newRow("UTF-8 of a surrogate") << encodedBytes("A\xed\xa0\x80") << foreign << QString();
    QTest::newRow("cut UTF-8 at the end") << encodedBytes("A\xce") << foreign << QString();
    // The length is passed because a QByteArray made from the bare literal would end at the NUL.
    QTest::newRow("NUL inside") << encodedBytes(QByteArray("An\0n", 4)) << foreign << QString();
    QTest::newRow("NUL first") << encodedBytes(QByteArray("\0Ann", 4)) << foreign << QString();
    QTest::newRow("NUL only") << encodedBytes(QByteArray(1, '\0')) << foreign << QString();
    // The mark belongs to the name and must survive decoding, though UTF-8 decoders often drop it.
    // The literal is split since "A" would otherwise be read as a further hex digit of the escape.
    QTest::newRow("byte-order mark first") << encodedBytes("\xef\xbb\xbf" "Ann") << written
                                           << QChar(0xFEFF) + QStringLiteral("Ann");
}

void tst_DataDirLayout::classifyObjectFileName()
{
    QFETCH(QString, fileName);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QString decoded = QStringLiteral("untouched");
    const layout::EntryName found = layout::classifyObjectFileName(fileName, &decoded);
    QVERIFY2(int(found) == kind, qPrintable(QStringLiteral("classified as %1, not %2").arg(int(found)).arg(kind)));
    // For a foreign name the content of decoded is left open, so the test does not look at it.
    if (found != layout::EntryName::Foreign)
        QCOMPARE(decoded, name);
}

void tst_DataDirLayout::fittingObjectName_data()
{
    const QString alpha(QChar(0x03B1));                  // two UTF-8 bytes
    const QString han(QChar(0x6587));                    // three
    const QString clef = QString::fromUcs4(U"\U0001D11E"); // four, a surrogate pair
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fitting"); // QChars of the name that fit
    // 159 bytes are 1272 bits and need 255 characters, just the limit; 160 bytes need 256.
    QTest::newRow("ascii 159 bytes") << QString(159, QLatin1Char('a')) << 159;
    QTest::newRow("ascii 160 bytes") << QString(160, QLatin1Char('a')) << 159;
    QTest::newRow("greek 79 letters") << alpha.repeated(79) << 79;
    QTest::newRow("greek 80 letters") << alpha.repeated(80) << 79;
    QTest::newRow("han 53 characters") << han.repeated(53) << 53;
    QTest::newRow("han 54 characters") << han.repeated(54) << 53;
    // Forty pairs make 160 bytes, one too many, so a whole pair goes: 39 pairs are 156 bytes and
    // 78 QChars. Cutting by QChar would leave half a pair at the end.
    QTest::newRow("pairs, never cut inside one") << clef.repeated(40) << 78;
    // One byte is still free after 158, but the letter needs two, so it is dropped whole.
    QTest::newRow("a greek letter past the last byte") << QString(158, QLatin1Char('a')) + alpha << 158;
    QTest::newRow("empty") << QString() << 0;
}

void tst_DataDirLayout::fittingObjectName()
{
    QFETCH(QString, name);
    QFETCH(int, fitting);
    const QString fit = layout::fittingObjectName(name);
    QCOMPARE(fit, name.left(fitting));
    // The edge itself: what fits makes a file name of at most 255 bytes, one
    // more character of the name would not.
    QVERIFY2(layout::objectFileName(fit).toUtf8().size() <= 255,
             qPrintable(QStringLiteral("a file name of %1 bytes").arg(layout::objectFileName(fit).size())));
    if (fit.size() < name.size()) {
        // The next character may be a surrogate pair, and adding only its first half would not
        // test a real name. Reading at fit.size() is in range because the fit is shorter than the
        // name.
        const int next = name.at(fit.size()).isHighSurrogate() ? 2 : 1;
        QVERIFY2(layout::objectFileName(name.left(fit.size() + next)).size() > 255,
                 "one more character would still have fitted");
    }
}

void tst_DataDirLayout::shownFile_data()
{
    const QString heinrich = QString::fromUtf8("Heinrich Öttinger");
    const QString person = QStringLiteral("person/") + toBase32(heinrich);
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("shown");
    QTest::newRow("object of a category") << person << person + QString::fromUtf8(" (\"Heinrich Öttinger\")");
    QTest::newRow("object of a type") << QStringLiteral("location/place/") + toBase32(QStringLiteral("Wien"))
                                      << QStringLiteral("location/place/") + toBase32(QStringLiteral("Wien"))
                                             + QStringLiteral(" (\"Wien\")");
    // The directory is in upper case too. The path must be shown as it was given, while the name
    // in quotes is still decoded.
    QTest::newRow("another case") << person.toUpper() << person.toUpper() + QString::fromUtf8(" (\"Heinrich Öttinger\")");
    QTest::newRow("letter file") << QStringLiteral("letter/1/2/content") << QStringLiteral("letter/1/2/content");
    // "me" decodes to "a": only where an object file lies is it one.
    QTest::newRow("short object name") << QStringLiteral("person/me") << QStringLiteral("person/me (\"a\")");
    // The same "me" in places where no object file lies: directly under letter here, one level too
    // deep and outside the data directory in later rows.
    QTest::newRow("letter directory") << QStringLiteral("letter/me") << QStringLiteral("letter/me");
    QTest::newRow("too deep") << QStringLiteral("location/place/x/me") << QStringLiteral("location/place/x/me");
    QTest::newRow("category directory") << QStringLiteral("person") << QStringLiteral("person");
    QTest::newRow("staged file") << QStringLiteral("person/.quodex-s1") << QStringLiteral("person/.quodex-s1");
    QTest::newRow("foreign file") << QStringLiteral("person/notes.txt") << QStringLiteral("person/notes.txt");
    QTest::newRow("outside") << QStringLiteral("../me") << QStringLiteral("../me");
}

void tst_DataDirLayout::shownFile()
{
    QFETCH(QString, relative);
    QFETCH(QString, shown);
    QCOMPARE(layout::shownFile(relative), shown);
    // The same file given by its full path must be shown relative to the data directory, in the
    // same form.
    QCOMPARE(layout::shownPath(QStringLiteral("/data"), QStringLiteral("/data/") + relative), shown);
}

// A type directory stands where an object file of its category's untyped
// siblings would: none may be taken for one.
void tst_DataDirLayout::typeDirectoriesAreShownAsTheyAre()
{
    for (const ObjectKeys *category : objectCategories) {
        // A category without a type enum has no type directories to check.
        if (!category->typeEnum)
            continue;
        for (int type = 0; type < int(category->typeEnum->nEnumValues); ++type) {
            const QString dir = layout::objectDirPath("category", category->typeEnum, type).join(QLatin1Char('/'));
            // A type's identifier may happen to be valid base32, as "me" is, and would then gain a
            // quoted name; equality with the input rules that out.
            QCOMPARE(layout::shownFile(dir), dir);
        }
    }
}

QTEST_APPLESS_MAIN(tst_DataDirLayout)
#include "tst_datadirlayout.moc"
