// Painting annotations into a letter's text document: character formats over
// the characters of word ranges, which the text's word index supplies. The
// document must show exactly the index's text.
#pragma once

#include "annotations/commentitem.h"

#include <QVector>

class QTextCharFormat;
class QTextCursor;
class QTextDocument;
class TextIndex;

// The formats of one category's repaint.
struct CategoryFormats
{
    const QTextCharFormat *plain;   // the whole document first
    const QTextCharFormat *comment; // every annotation, with its link
    const QTextCharFormat *current; // the current annotation on top
};

// Merges `format` into the characters from the start of the first word of
// `range` to the end of its last word. Returns true iff both words exist;
// otherwise writes "No such word <wbegin> in paragraph <pbegin>" to the
// standard output and changes nothing.
bool paintRange(QTextCursor &cursor, const TextIndex &index, const AnnotationRange &range,
                const QTextCharFormat &format);

// Gives the whole document `format`, removing every highlight and link.
void clearFormats(QTextDocument *document, const QTextCharFormat &format);

// Repaints `document` for the annotations `items` of `category` as one edit
// block: all plain, each item in the comment format with the link
// annotationLink(category, i) (a later item wins where ranges overlap), and
// the item at `current`, when valid, in the current format over that.
void paintCategory(QTextDocument *document, const TextIndex &index, const QVector<CommentItem> &items,
                   int category, const CategoryFormats &formats, int current);
