#include "editors/documenttext.h"

#include <QTextDocument>

namespace {

// A rich-text document marks the start and end of frames (tables, pasted
// HTML) with these characters; toPlainText breaks the line there.
const QChar frameStart(0xfdd0);
const QChar frameEnd(0xfdd1);

} // namespace

QString documentText(const QTextDocument *document)
{
    QString text = document->toRawText();
    for (QChar &character : text) {
        if (character == QChar::ParagraphSeparator || character == QChar::LineSeparator || character == frameStart
            || character == frameEnd)
            character = QLatin1Char('\n');
    }
    return text;
}

QStringList documentLines(const QTextDocument *document)
{
    return documentText(document).split(QLatin1Char('\n'), Qt::KeepEmptyParts, Qt::CaseSensitive);
}
