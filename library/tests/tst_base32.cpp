/*
 * Checks the base32 functions at two levels: toBase32 and fromBase32, which turn text into
 * lower-case names and back by way of UTF-8, and the byte routines below them, which work in upper
 * case with buffers the caller sizes. Known pairs and round trips cover good input. The rest shows
 * that bad lengths, foreign characters and non-zero left-over bits are refused, as an empty text
 * at the upper level and as -1 with errno at the lower. Rows come from the _data function that Qt
 * Test runs before the test of the same name.
 */
#include "base32.h"

#include <QtTest>

#include <cerrno>
#include <climits>

class tst_Base32 : public QObject
{
    Q_OBJECT

private slots:
    void vectors_data();
    void vectors();
    void namesRoundTrip_data();
    void namesRoundTrip();
    void lengths_data();
    void lengths();
    void impossibleLengths();
    void bitField();
    void malformedTextIsEmpty_data();
    void malformedTextIsEmpty();
    void decodeRejects_data();
    void decodeRejects();
    void emptyInputWritesNothing();
};

namespace {
// Returns what base32Encode writes for `bytes`, checking that it stays within
// the length it promises.
QByteArray encodeBytes(const QByteArray &bytes)
{
    const int length = int(base32EncodedLength(size_t(bytes.size())));
    // One extra guard byte follows the promised length. '#' is outside the alphabet, so a changed
    // guard reveals an overrun, and any '#' left before it reveals too short a result.
    QByteArray out(length + 1, '#');
    base32Encode(out.data(), reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()));
    if (out.at(length) != '#')
        return QByteArray("<wrote past its length>");
    out.chop(1);
    return out;
}
} // namespace

void tst_Base32::vectors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("empty") << QString() << QString();
    // 'f' is 01100110: the first five bits 01100 are 12, "m", and the other three filled up with
    // zeros, 11000, are 24, "y". No fill characters follow.
    QTest::newRow("f") << "f" << "my";
    QTest::newRow("fo") << "fo" << "mzxq";
    QTest::newRow("foo") << "foo" << "mzxw6";
    QTest::newRow("foob") << "foob" << "mzxw6yq";
    QTest::newRow("fooba") << "fooba" << "mzxw6ytb";
    QTest::newRow("foobar") << "foobar" << "mzxw6ytboi";
    QTest::newRow("e-acute") << QString(QChar(0x00E9)) << "youq";
    QTest::newRow("high bits across whole groups") << QString::fromUtf8("ééé") << "you4hkodve";
    QTest::newRow("Greek, three whole groups") << QString::fromUtf8("Ἀριστοτέλης") << "4g6irt4bz2447a6pqthl7t4ez2w45o6ow7hye";
}

void tst_Base32::vectors()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(toBase32(text), encoded);
    QCOMPARE(fromBase32(encoded), text);
    // Decoding takes either case, although toBase32 writes lower case only.
    QCOMPARE(fromBase32(encoded.toUpper()), text);
    QCOMPARE(QString::fromLatin1(encodeBytes(text.toUtf8())), encoded.toUpper());
}

void tst_Base32::namesRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Latin with blanks") << "Johann Wolfgang von Goethe";
    QTest::newRow("Greek") << QString::fromUtf8("Ἀριστοτέλης");
    QTest::newRow("CJK") << QString::fromUtf8("紫式部");
    QTest::newRow("emoji (surrogate pair)") << QString::fromUtf8("Brief \xF0\x9F\x93\x9C");
    QTest::newRow("dotless i and long s") << QString::fromUtf8("ıſ");
    QTest::newRow("every group length") << "abcdefghijklm";
    // A UTF-8 decoder may take a leading U+FEFF for a byte order mark and drop it. These rows need
    // it kept; alone, it would otherwise come back as an empty name.
    QTest::newRow("zero-width no-break space first") << QChar(0xFEFF) + QStringLiteral("Ann");
    QTest::newRow("two of them first") << QString(2, QChar(0xFEFF)) + QStringLiteral("Ann");
    QTest::newRow("zero-width no-break space alone") << QString(QChar(0xFEFF));
}

void tst_Base32::namesRoundTrip()
{
    QFETCH(QString, name);
    const QString encoded = toBase32(name);
    for (QChar c : encoded)
        QVERIFY2((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('2') && c <= QLatin1Char('7')),
                 qPrintable(QStringLiteral("character outside the file-name alphabet in ") + encoded));
    QCOMPARE(fromBase32(encoded), name);
}

void tst_Base32::lengths_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("chars");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 2;
    QTest::newRow("2") << 2 << 4;
    QTest::newRow("3") << 3 << 5;
    QTest::newRow("4") << 4 << 7;
    QTest::newRow("5") << 5 << 8;
    // 11 bytes are 88 bits, which need 18 characters; back again, 18 characters carry 90 bits,
    // which hold 11 whole bytes and 2 left-over bits.
    QTest::newRow("11") << 11 << 18;
    QTest::newRow("14") << 14 << 23;
}

void tst_Base32::lengths()
{
    QFETCH(int, bytes);
    QFETCH(int, chars);
    QCOMPARE(base32EncodedLength(size_t(bytes)), size_t(chars));
    QCOMPARE(base32DecodedLength(size_t(chars)), bytes);
}

void tst_Base32::impossibleLengths()
{
    // A multiple of 8, so the length is well-formed and only its size can be the reason for -1: it
    // stands for 2147483650 bytes, more than an int can return.
    const size_t tooLongForInt = size_t(INT_MAX) / 5 * 8 + 8;
    // Remainders 1, 3 and 6 after division by 8 occur for no byte count, since the last character
    // would carry no bit of a further byte. 9 and 19 repeat this after whole groups.
    for (size_t chars : {size_t(1), size_t(3), size_t(6), size_t(9), size_t(19), tooLongForInt})
        QVERIFY2(base32DecodedLength(chars) == -1,
                 qPrintable(QStringLiteral("a length of %1 characters was accepted").arg(chars)));
}

// The arguments after the byte are the highest bit to take, the position it moves to and the
// number of bits. In the first case bits 7 to 3 of 0xB4, 10110, move down to bits 4 to 0 and give
// 0x16.
void tst_Base32::bitField()
{
    QCOMPARE(base32BitField(0xB4, 7, 4, 5), 0x16u); // 10110100 -> top five bits
    QCOMPARE(base32BitField(0xB4, 2, 4, 3), 0x10u); // low three bits 100 moved up
    QCOMPARE(base32BitField(0x1F, 4, 7, 5), 0xF8u);
    QCOMPARE(base32BitField(0xFF, 0, 0, 1), 0x1u);
}

// Most rows have a possible length, so that the character or the left-over bits must cause the
// refusal. An empty result is also what empty input gives, so it alone does not tell the two
// apart.
void tst_Base32::malformedTextIsEmpty_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("9 characters") << "mzxw6ytbo";
    QTest::newRow("1 character") << "m";
    QTest::newRow("3 characters") << "mzx";
    QTest::newRow("6 characters") << "mzxw6y";
    QTest::newRow("non-zero left-over bits") << "mzxw6ytboj";
    // "z" is 11001, and its last two bits belong to no byte. If they were ignored, "mz" and "my"
    // would both decode to "f" and one name would have two spellings.
    QTest::newRow("non-zero left-over bits (1 byte)") << "mz";
    // Eight characters are a possible length, so the '=' itself has to be refused.
    QTest::newRow("fill characters") << "MY======";
    QTest::newRow("digit 0") << "m0";
    QTest::newRow("digit 1") << "m1";
    QTest::newRow("digit 8") << "m8";
    QTest::newRow("digit 9") << "m9";
    QTest::newRow("blank") << "my mzxq";
    QTest::newRow("U+0000 inside") << QStringLiteral("my") + QChar(0) + QStringLiteral("mzxw6");
    // Cut off at the U+0000, this would be the valid text for "foo"; the whole length has to
    // count.
    QTest::newRow("U+0000 at the end") << QStringLiteral("mzxw6") + QChar(0);
    // Both upper-case into the alphabet ("I", "S") unless rejected first.
    QTest::newRow("dotless i") << QString::fromUtf8("mzxw6ytbo\xC4\xB1");
    QTest::newRow("long s") << QString::fromUtf8("\xC5\xBFy");
    QTest::newRow("Latin-1 letter") << QString::fromUtf8("m\xC3\xBF");
}

void tst_Base32::malformedTextIsEmpty()
{
    QFETCH(QString, text);
    QVERIFY2(fromBase32(text).isEmpty(), qPrintable(QStringLiteral("decoded to ") + fromBase32(text)));
}

void tst_Base32::decodeRejects_data()
{
    QTest::addColumn<QByteArray>("text");
    // The byte routine knows upper case only; accepting lower case is left to fromBase32.
    QTest::newRow("lower case") << QByteArray("my");
    QTest::newRow("impossible length") << QByteArray("MZX");
    QTest::newRow("left-over bits") << QByteArray("MZXW6YTBOJ");
    QTest::newRow("byte 0x80") << QByteArray("M\x80");
    // Dropping the top bit would turn this byte into a valid 'A'. Where char is signed it is also
    // negative, so it must not serve as a table index unconverted.
    QTest::newRow("byte 0xC1 ('A' | 0x80)") << QByteArray("M\xC1");
    QTest::newRow("byte 0xFF") << QByteArray("\xFFY");
}

void tst_Base32::decodeRejects()
{
    QFETCH(QByteArray, text);
    unsigned char out[16];
    // Cleared first, so that EINVAL below cannot be left over from an earlier call.
    errno = 0;
    QCOMPARE(base32Decode(out, text.constData()), -1);
    QCOMPARE(errno, EINVAL);
}

void tst_Base32::emptyInputWritesNothing()
{
    char encoded[2] = {'#', '#'};
    // A null source is allowed with length 0, and not even a terminating NUL is written.
    base32Encode(encoded, nullptr, 0);
    QCOMPARE(encoded[0], '#');

    unsigned char decoded[2] = {0xAA, 0xAA};
    // Empty text is valid and gives 0 bytes, distinct from the -1 for malformed text.
    QCOMPARE(base32Decode(decoded, ""), 0);
    QCOMPARE(decoded[0], (unsigned char)0xAA);
}

QTEST_APPLESS_MAIN(tst_Base32)
#include "tst_base32.moc"
