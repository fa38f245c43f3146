#include "linereader.h"

#include <QIODevice>
#include <QTextCodec>

namespace {

// Returns true iff `bytes` may start with a UTF-16 or UTF-32 byte-order mark;
// spares the codec lookup for every other file.
bool mayStartWithWideBom(const QByteArray &bytes)
{
    if (bytes.size() < 2)
        return false;
    const auto first = static_cast<unsigned char>(bytes.at(0));
    return first == 0x00 || first == 0xFE || first == 0xFF;
}

QString decode(const QByteArray &bytes)
{
    if (mayStartWithWideBom(bytes)) {
        // The text stream switches to UTF-16 or UTF-32 when the file starts
        // with their byte-order mark; a file saved that way by another
        // editor keeps reading the same.
        if (QTextCodec *codec = QTextCodec::codecForUtfText(bytes, nullptr))
            return codec->toUnicode(bytes);
    }
    // Skips a UTF-8 byte-order mark at the start. The size is passed on
    // purpose: from a QByteArray alone the text would end at the first NUL.
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

} // namespace

LineReader::LineReader(QIODevice &device) : LineReader(device.readAll())
{
}

LineReader::LineReader(const QByteArray &bytes) : _text(decode(bytes))
{
}

bool LineReader::readLine(QStringRef *line)
{
    if (atEnd())
        return false;
    const int start = _position;
    const int newline = _text.indexOf(QLatin1Char('\n'), start);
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
    *line = ref.toString();
    return true;
}
