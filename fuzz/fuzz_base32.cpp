// Fuzzes base32 both ways. The input read as UTF-8 must come back from
// fromBase32(toBase32(text)) up to its first U+0000; the raw bytes must come
// back from base32Decode(base32Encode(bytes)); and the input read as a file
// name must decode only when it is an encoding, to bytes that encode back to
// the same name in lower case. A crash or sanitizer report is a finding too.
#include "base32.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

[[noreturn]] void finding(const char *what, const QByteArray &bytes)
{
    std::fprintf(stderr, "finding: %s\ninput %s\n", what, bytes.toHex(' ').constData());
    std::abort();
}

void roundTripText(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    const QString encoded = toBase32(text);
    for (QChar c : encoded) {
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('2') && c <= QLatin1Char('7'))))
            finding("toBase32 wrote a character outside the lower-case alphabet", bytes);
    }
    const int nul = text.indexOf(QChar(0));
    const QString expected = nul < 0 ? text : text.left(nul);
    if (fromBase32(encoded) != expected)
        finding("fromBase32(toBase32(text)) is not the text", bytes);
    if (fromBase32(encoded.toUpper()) != expected)
        finding("the upper-case encoding does not decode to the text", bytes);
}

void roundTripBytes(const QByteArray &bytes)
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
    const size_t n = size_t(bytes.size());
    std::vector<char> encoded(base32EncodedLength(n) + 1, '\0');
    base32Encode(encoded.data(), in, n);
    if (std::strlen(encoded.data()) != base32EncodedLength(n))
        finding("the encoding has not the announced length", bytes);
    const int decodedLength = base32DecodedLength(base32EncodedLength(n));
    if (decodedLength != int(n))
        finding("the decoded length of an encoding is not the byte count", bytes);
    std::vector<unsigned char> decoded(n + 1);
    if (base32Decode(decoded.data(), encoded.data()) != 0)
        finding("base32Decode refuses what base32Encode wrote", bytes);
    if (n && std::memcmp(decoded.data(), in, n) != 0)
        finding("base32Decode(base32Encode(bytes)) is not the bytes", bytes);
}

// The input as a file name: decoding must not read or write out of bounds,
// what base32Decode accepts must be exactly an encoding, and fromBase32 must
// give the text of those bytes, in either case of the name.
void decodeName(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    const QByteArray name = nul < 0 ? bytes : bytes.left(nul);
    const QByteArray upper = name.toUpper();
    QByteArray raw;
    bool decodes = false;
    const int length = base32DecodedLength(size_t(name.size()));
    if (length >= 0) {
        std::vector<unsigned char> out(size_t(length) + 1);
        errno = 0;
        const int result = base32Decode(out.data(), upper.constData());
        if (result != 0 && errno != EINVAL)
            finding("base32Decode failed without EINVAL", bytes);
        if (result == 0) {
            decodes = true;
            raw = QByteArray(reinterpret_cast<const char *>(out.data()), length);
            std::vector<char> again(size_t(name.size()) + 1, '\0');
            base32Encode(again.data(), out.data(), size_t(length));
            if (QByteArray(again.data()) != upper)
                finding("base32Decode accepted a name that is not an encoding", bytes);
        }
    }
    const QString text = fromBase32(QString::fromLatin1(name));
    if (!decodes) {
        if (!text.isEmpty())
            finding("fromBase32 decoded a name that is no encoding", bytes);
        return;
    }
    const int rawNul = raw.indexOf('\0');
    const QByteArray utf8 = rawNul < 0 ? raw : raw.left(rawNul);
    if (text != QString::fromUtf8(utf8))
        finding("fromBase32 gives another text than the decoded bytes", bytes);
    if (rawNul < 0 && QString::fromUtf8(raw).toUtf8() == raw && toBase32(text) != QString::fromLatin1(name.toLower()))
        finding("a name decodes to a text that encodes to another name", bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    roundTripText(bytes);
    roundTripBytes(bytes);
    decodeName(bytes);
    return 0;
}
