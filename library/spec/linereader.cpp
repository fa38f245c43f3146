#include "linereader.h"

#include <QIODevice>
#include <QTextCodec>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A thread's buffer between two readers; null while a reader holds it, so a
// second reader alive at the same time makes a buffer of its own.
thread_local QString spareText;

// A buffer larger than this (in code units) is not kept after its reader.
constexpr int largestKept = 1 << 20;

// Returns true iff `bytes` may start with a UTF-16 or UTF-32 byte-order mark;
// spares the codec lookup for every other file.
bool mayStartWithWideBom(const QByteArray &bytes)
{
    if (bytes.size() < 2)
        return false;
    const auto first = static_cast<unsigned char>(bytes.at(0));
    return first == 0x00 || first == 0xFE || first == 0xFF;
}

bool isContinuation(uchar b)
{
    return (b & 0xC0) == 0x80;
}

// Returns true iff `c` is a noncharacter; left to QString::fromUtf8, which
// alone settles how they read.
bool isNonCharacter(uint c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// Decodes the well-formed UTF-8 sequence at `*in` (whose first byte is not
// ASCII) into `*out`, moving both past it. Returns false, moving nothing, for
// anything else: a malformed, overlong or cut sequence, a surrogate, a code
// point beyond U+10FFFF or a noncharacter.
bool decodeSequence(const uchar *&in, const uchar *end, ushort *&out)
{
    const uchar *p = in;
    const uchar lead = *p;
    uint c;
    int length;
    if (lead >= 0xC2 && lead <= 0xDF) {
        c = lead & 0x1F;
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        c = lead & 0x0F;
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        c = lead & 0x07;
        length = 4;
    } else {
        return false;
    }
    if (end - p < length)
        return false;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(p[i]))
            return false;
        c = (c << 6) | (p[i] & 0x3F);
    }
    const uint smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || isNonCharacter(c))
        return false;
    if (c >= 0x10000) {
        *out++ = ushort(0xD800 + ((c - 0x10000) >> 10));
        *out++ = ushort(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        *out++ = ushort(c);
    }
    in = p + length;
    return true;
}

// Widens the run of ASCII bytes at `in`, a block at a time, into `out`, and
// returns where the run ends: the data files are mostly ASCII. Bytes after
// the last whole block are left to the caller.
// REQUIRES: `out` has room for as many code units as there are bytes from
// `in` to `end`; a block is stored whole, even past the run's end.
const uchar *widenAscii(const uchar *in, const uchar *end, ushort *&out)
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    while (end - in >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(block, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(block, zero));
        const int nonAscii = _mm_movemask_epi8(block);
        if (nonAscii != 0) {
            // The text outside ASCII is mostly single letters between
            // words: the run up to the first of them is widened already.
            const int run = __builtin_ctz(unsigned(nonAscii));
            in += run;
            out += run;
            break;
        }
        in += 16;
        out += 16;
    }
#else
    Q_UNUSED(end);
    Q_UNUSED(out);
#endif
    return in;
}

// Decodes well-formed UTF-8 `bytes` into `text`, reusing its buffer; returns
// false, with `text` in any state, when the bytes hold anything else.
bool decodeWellFormedUtf8(const QByteArray &bytes, QString &text)
{
    // Each byte makes at most one UTF-16 code unit.
    text.resize(bytes.size());
    auto *out = reinterpret_cast<ushort *>(text.data());
    const auto *in = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *const end = in + bytes.size();
    while (in != end) {
        in = widenAscii(in, end, out);
        if (in == end)
            break;
        if (*in < 0x80)
            *out++ = *in++;
        else if (!decodeSequence(in, end, out))
            return false;
    }
    text.resize(int(out - reinterpret_cast<ushort *>(text.data())));
    return true;
}

// Returns the position of the first "\n" in `text` from `from` on, or -1.
// Looks at eight code units at a time, without the call chain of
// QString::indexOf, which costs more than the search on a short line.
int indexOfNewline(const QString &text, int from)
{
    const auto *const begin = reinterpret_cast<const ushort *>(text.constData());
    const ushort *const end = begin + text.size();
    const ushort *unit = begin + from;
#ifdef __SSE2__
    const __m128i newline = _mm_set1_epi16('\n');
    for (; end - unit >= 8; unit += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(unit));
        const int found = _mm_movemask_epi8(_mm_cmpeq_epi16(block, newline));
        if (found != 0)
            return int(unit - begin) + __builtin_ctz(unsigned(found)) / 2;
    }
#endif
    for (; unit != end; ++unit) {
        if (*unit == '\n')
            return int(unit - begin);
    }
    return -1;
}

void decode(const QByteArray &bytes, QString &text)
{
    if (mayStartWithWideBom(bytes)) {
        // The text stream switches to UTF-16 or UTF-32 when the file starts
        // with their byte-order mark; a file saved that way by another
        // editor keeps reading the same.
        if (QTextCodec *codec = QTextCodec::codecForUtfText(bytes, nullptr)) {
            text = codec->toUnicode(bytes);
            return;
        }
    }
    // A UTF-8 byte-order mark at the start, and every malformed sequence,
    // are left to QString::fromUtf8, which says how they read. The size is
    // passed on purpose: from a QByteArray alone the text would end at the
    // first NUL.
    if (!bytes.startsWith("\xEF\xBB\xBF") && decodeWellFormedUtf8(bytes, text))
        return;
    text = QString::fromUtf8(bytes.constData(), bytes.size());
}

} // namespace

LineReader::LineReader(QIODevice &device) : LineReader(device.readAll())
{
}

LineReader::LineReader(const QByteArray &bytes)
{
    _text.swap(spareText);
    decode(bytes, _text);
}

LineReader::~LineReader()
{
    if (spareText.isNull() && _text.isDetached() && _text.capacity() <= largestKept)
        spareText.swap(_text);
}

bool LineReader::readLine(QStringRef *line)
{
    if (atEnd())
        return false;
    const int start = _position;
    const int newline = indexOfNewline(_text, start);
    int end;
    if (newline < 0) {
        end = _text.size();
        _position = end;
    } else {
        end = newline;
        _position = newline + 1;
    }
    // Before "\n" the "\r" is part of the line end; at the end of the file,
    // so is a last "\r" on its own.
    if (end > start && _text.at(end - 1) == QLatin1Char('\r'))
        --end;
    *line = QStringRef(&_text, start, end - start);
    ++_lineNumber;
    return true;
}

bool LineReader::readLine(QString *line)
{
    QStringRef ref;
    if (!readLine(&ref))
        return false;
    // A copy of its own even when the line is the whole text: the reader's
    // buffer goes on to the next reader and may be far larger than the line.
    *line = QString(ref.unicode(), ref.size());
    return true;
}
