// CommentItem: the annotation editor's copy of one annotation record of its
// category: the range, the punctuation option and the id. The id ties the
// item to its record in the letter's content value (records are found by id,
// never by position, as saving re-sorts them) and to its comment texts.
// Items order by range only; punc and id take no part.
#pragma once

#include "annotations/annotationrange.h"

#include <QtGlobal>

struct CommentItem
{
    AnnotationRange range;
    quint8 punc = 0; // as in the record: 0 unset, 1 include, 2 exclude
    quint32 id = 0;

    bool operator<(const CommentItem &other) const { return range < other.range; }
};
