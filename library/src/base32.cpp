#include "base32.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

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

bool isAscii(QChar c)
{
    return c.unicode() < 0x80;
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
    // Only ASCII letters may be upper-cased into the alphabet: "ı" and "ſ"
    // would otherwise become "I" and "S". U+0000 would end the decoding early
    // and leave part of the buffer unwritten.
    const bool wellFormed = std::all_of(text.cbegin(), text.cend(),
                                        [](QChar c) { return isAscii(c) && !c.isNull(); });
    if (!wellFormed)
        return QString();
    const QByteArray encoded = text.toUpper().toLatin1();
    const int length = base32DecodedLength(static_cast<size_t>(encoded.size()));
    if (length < 0)
        return QString();
    QByteArray decoded(length, Qt::Uninitialized);
    if (base32Decode(reinterpret_cast<unsigned char *>(decoded.data()), encoded.constData()) != 0)
        return QString();
    const int nul = decoded.indexOf('\0');
    return QString::fromUtf8(decoded.constData(), nul < 0 ? decoded.size() : nul);
}
