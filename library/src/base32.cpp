#include "base32.h"

#include "utf8text.h"

#include <QByteArray>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr unsigned bitsPerChar = 5;
constexpr unsigned bitsPerByte = 8;
constexpr size_t bytesPerGroup = 5;
constexpr size_t charsPerGroup = 8;
constexpr signed char invalid = -1;

// Indexed by ASCII code only; callers reject bytes of 0x80 and above first.
constexpr std::array<signed char, 128> decodingTable = [] {
    std::array<signed char, 128> table{};
    for (auto &entry : table)
        entry = invalid;
    for (unsigned value = 0; value < 32; ++value)
        table[static_cast<unsigned char>(alphabet[value])] = static_cast<signed char>(value);
    return table;
}();

// Characters for the 0 to 4 bytes of a final group, and bytes for the 0 to 7
// characters of a final group (-1: no encoding ends that way).
constexpr size_t tailChars[bytesPerGroup] = {0, 2, 4, 5, 7};
constexpr int tailBytes[charsPerGroup] = {0, -1, 1, -1, 2, 3, -1, 4};

// Returns the `width` bits that start `pos` bits after the highest bit of
// units[0], reading `units` as a row of `unitWidth`-bit units of which only the
// first `count` exist; bits past them read as zero. Encoding (8-bit units into
// 5-bit values) and decoding (the reverse) share it.
unsigned takeBits(const unsigned char *units, size_t count, unsigned unitWidth, size_t pos, unsigned width)
{
    unsigned result = 0;
    unsigned filled = 0;
    while (filled < width) {
        const size_t index = pos / unitWidth;
        const unsigned offset = static_cast<unsigned>(pos % unitWidth);
        const unsigned take = std::min(unitWidth - offset, width - filled);
        const unsigned unit = index < count ? units[index] : 0;
        result |= base32BitField(unit, unitWidth - 1 - offset, width - 1 - filled, take);
        filled += take;
        pos += take;
    }
    return result;
}

// Writes the `byteCount` bytes that the 5-bit `values` carry to `out`.
void unpackValues(unsigned char *out, const unsigned char *values, size_t valueCount, size_t byteCount)
{
    if (byteCount == bytesPerGroup && valueCount == charsPerGroup) {
        // A whole group is 40 bits: one shift per value, not one per bit run.
        quint64 bits = 0;
        for (size_t i = 0; i < charsPerGroup; ++i)
            bits = (bits << bitsPerChar) | values[i];
        for (size_t i = bytesPerGroup; i-- > 0; bits >>= bitsPerByte)
            out[i] = static_cast<unsigned char>(bits & 0xff);
        return;
    }
    for (size_t i = 0; i < byteCount; ++i)
        out[i] = static_cast<unsigned char>(takeBits(values, valueCount, bitsPerChar, i * bitsPerByte, bitsPerByte));
}

// Room for the longest file name of the usual file systems without a trip to
// the heap; longer ones still decode.
using NameBytes = QVarLengthArray<char, 256>;

// Decodes `text`, in either case, into `bytes`. Returns false iff `text` is
// no encoding. Sets `*upperCase` to whether `text` has upper-case letters.
bool decodeEitherCase(const QString &text, NameBytes &bytes, bool *upperCase)
{
    // Only ASCII letters may be upper-cased into the alphabet: "ı" and "ſ"
    // would otherwise become "I" and "S". U+0000 would end the decoding early
    // and leave part of the buffer unwritten.
    NameBytes encoded(text.size() + 1);
    *upperCase = false;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c == 0 || c >= 0x80)
            return false;
        const bool lower = c >= 'a' && c <= 'z';
        *upperCase = *upperCase || (c >= 'A' && c <= 'Z');
        encoded[i] = char(lower ? c - ('a' - 'A') : c);
    }
    encoded[text.size()] = '\0';
    const int length = base32DecodedLength(static_cast<size_t>(text.size()));
    if (length < 0)
        return false;
    bytes.resize(length);
    return base32Decode(reinterpret_cast<unsigned char *>(bytes.data()), encoded.constData()) == 0;
}

} // namespace

size_t base32EncodedLength(size_t n)
{
    return n / bytesPerGroup * charsPerGroup + tailChars[n % bytesPerGroup];
}

int base32DecodedLength(size_t m)
{
    const int tail = tailBytes[m % charsPerGroup];
    const size_t groups = m / charsPerGroup;
    if (tail < 0 || groups > (INT_MAX - tail) / bytesPerGroup)
        return -1;
    return static_cast<int>(groups * bytesPerGroup) + tail;
}

void base32Encode(char *out, const unsigned char *in, size_t n)
{
    // Whole groups are 40 bits each; only the last, short one goes bit run by bit run.
    const size_t wholeGroups = n / bytesPerGroup;
    for (size_t g = 0; g < wholeGroups; ++g, in += bytesPerGroup, out += charsPerGroup) {
        quint64 bits = 0;
        for (size_t i = 0; i < bytesPerGroup; ++i)
            bits = (bits << bitsPerByte) | in[i];
        for (size_t i = charsPerGroup; i-- > 0; bits >>= bitsPerChar)
            out[i] = alphabet[bits & 0x1f];
    }
    const size_t rest = n % bytesPerGroup;
    const size_t restChars = tailChars[rest];
    for (size_t i = 0; i < restChars; ++i)
        out[i] = alphabet[takeBits(in, rest, bitsPerByte, i * bitsPerChar, bitsPerChar)];
}

int base32Decode(unsigned char *out, const char *in)
{
    unsigned char values[charsPerGroup];
    size_t pending = 0;
    for (; *in != '\0'; ++in) {
        const unsigned char byte = static_cast<unsigned char>(*in);
        const signed char value = byte < decodingTable.size() ? decodingTable[byte] : invalid;
        if (value == invalid) {
            errno = EINVAL;
            return -1;
        }
        values[pending++] = static_cast<unsigned char>(value);
        if (pending == charsPerGroup) {
            unpackValues(out, values, pending, bytesPerGroup);
            out += bytesPerGroup;
            pending = 0;
        }
    }
    const int tail = tailBytes[pending];
    if (tail < 0) {
        errno = EINVAL;
        return -1;
    }
    // The encoder pads the last character with zero bits; anything else there
    // would make two texts decode alike, and only one of them name a file.
    const size_t usedBits = static_cast<size_t>(tail) * bitsPerByte;
    const unsigned leftOver = static_cast<unsigned>(pending * bitsPerChar - usedBits);
    if (leftOver > 0 && takeBits(values, pending, bitsPerChar, usedBits, leftOver) != 0) {
        errno = EINVAL;
        return -1;
    }
    unpackValues(out, values, pending, static_cast<size_t>(tail));
    return 0;
}

unsigned base32BitField(unsigned byte, unsigned from, unsigned to, unsigned count)
{
    const unsigned mask = count >= 32 ? ~0u : (1u << count) - 1;
    const unsigned field = (byte >> (from + 1 - count)) & mask;
    return field << (to + 1 - count);
}

QString toBase32(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray encoded(static_cast<int>(base32EncodedLength(static_cast<size_t>(bytes.size()))), Qt::Uninitialized);
    base32Encode(encoded.data(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                 static_cast<size_t>(bytes.size()));
    return QString::fromLatin1(encoded).toLower();
}

QString fromBase32(const QString &text)
{
    NameBytes bytes;
    bool upperCase = false;
    if (!decodeEitherCase(text, bytes, &upperCase))
        return QString();
    const auto *nul = static_cast<const char *>(std::memchr(bytes.constData(), '\0', size_t(bytes.size())));
    return utf8Text(bytes.constData(), nul ? int(nul - bytes.constData()) : bytes.size());
}

Base32Name classifyBase32Name(const QString &fileName, QString *name)
{
    NameBytes bytes;
    bool upperCase = false;
    if (!decodeEitherCase(fileName, bytes, &upperCase) || bytes.isEmpty()
        || std::memchr(bytes.constData(), '\0', size_t(bytes.size())))
        return Base32Name::NoName;
    QString decoded = utf8Text(bytes.constData(), bytes.size());
    // Malformed bytes came back as replacement characters, which encode to
    // other bytes.
    const QByteArray again = decoded.toUtf8();
    if (again.size() != bytes.size() || std::memcmp(again.constData(), bytes.constData(), size_t(bytes.size())) != 0)
        return Base32Name::NoName;
    *name = std::move(decoded);
    return upperCase ? Base32Name::OtherCase : Base32Name::Written;
}
