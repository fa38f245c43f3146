// Fuzzes the line reader against QTextStream::readLine on the same bytes.
// The reader differs from the stream on purpose in two cases only: a file
// whose bytes decode to no character has no lines (the stream reads one
// empty line), and an incomplete UTF-8 sequence at the very end becomes
// replacement characters (the stream drops it). Every other difference, a
// crash or a sanitizer report is a finding.
#include "linereader.h"
#include "testsupport.h"

#include <QTextCodec>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using testsupport::textStreamLines;

QStringList readerLines(const QByteArray &bytes, QString *text)
{
    LineReader reader(bytes);
    *text = reader.text();
    QStringList lines;
    QStringRef ref;
    while (!reader.atEnd()) {
        if (!reader.readLine(&ref))
            break;
        lines.append(ref.toString());
    }
    QString after;
    if (reader.readLine(&after))
        lines.append(QStringLiteral("<a line past the end>"));
    return lines;
}

void compare(const QByteArray &bytes, const QStringList &lines, const QStringList &expected)
{
    if (lines == expected)
        return;
    std::fprintf(stderr, "bytes %s\nread %d lines, the text stream %d\n", bytes.toHex(' ').constData(),
                 lines.size(), expected.size());
    for (int i = 0; i < qMax(lines.size(), expected.size()); ++i) {
        std::fprintf(stderr, "  %d: reader '%s' stream '%s'\n", i,
                     lines.value(i).toUtf8().toHex(' ').constData(), expected.value(i).toUtf8().toHex(' ').constData());
    }
    std::abort();
}

// Returns true iff the bytes are read as UTF-8 (no UTF-16 or UTF-32 mark).
bool readAsUtf8(const QByteArray &bytes)
{
    return bytes.size() < 2 || QTextCodec::codecForUtfText(bytes, nullptr) == nullptr
           || QTextCodec::codecForUtfText(bytes, nullptr)->mibEnum() == 106;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QString text;
    const QStringList lines = readerLines(bytes, &text);
    if (lines.join(QLatin1Char('\n')).size() > text.size()) {
        std::fprintf(stderr, "the lines hold more than the text\n");
        std::abort();
    }
    if (text.isEmpty()) {
        compare(bytes, lines, QStringList());
        return 0;
    }
    const bool endsInAscii = static_cast<unsigned char>(bytes.back()) < 0x80;
    if (endsInAscii || !readAsUtf8(bytes))
        compare(bytes, lines, textStreamLines(bytes));
    if (readAsUtf8(bytes)) {
        // With a line after them, incomplete sequences at the end are read
        // alike; what comes before must split the same.
        const QByteArray more = bytes + "\nx";
        QString moreText;
        compare(more, readerLines(more, &moreText), textStreamLines(more));
    }
    return 0;
}
