/*
 * Turns word ranges into character positions through the text index and applies formats there with
 * a text cursor. A repaint first replaces the formats of the whole document, then merges the
 * comment format over each range, and last the current format over one of them.
 */
#include "annotations/annotationpainter.h"

#include "annotations/annotationlink.h"
#include "textindex.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

bool paintRange(QTextCursor &cursor, const TextIndex &index, const AnnotationRange &range,
                const QTextCharFormat &format)
{
    int start = 0;
    int end = 0;
    // Both ends are looked up before the cursor moves, so a failed range leaves cursor and
    // document untouched.
    if (!index.wordRange(range.pbegin, range.wbegin, &start, nullptr)
        || !index.wordRange(range.pend, range.wend, nullptr, &end)) {
        std::printf("No such word %d in paragraph %d\n", range.wbegin, range.pbegin);
        return false;
    }
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
    return true;
}

void clearFormats(QTextDocument *document, const QTextCharFormat &format)
{
    QTextCursor cursor(document);
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(format);
}

void paintCategory(QTextDocument *document, const TextIndex &index, const QVector<CommentItem> &items,
                   int category, const CategoryFormats &formats, int current)
{
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    // Setting, unlike merging, drops the links of the previous repaint.
    cursor.setCharFormat(*formats.plain);
    QTextCharFormat linked = *formats.comment;
    linked.setAnchor(true);
    for (int i = 0; i < items.size(); ++i) {
        linked.setAnchorHref(annotationLink(category, i));
        paintRange(cursor, index, items.at(i).range, linked);
    }
    // Merging keeps what the current format leaves unset, such as the link painted just before.
    if (current >= 0 && current < items.size())
        paintRange(cursor, index, items.at(current).range, *formats.current);
    cursor.endEditBlock();
}
