// AnnotationRange: the words an annotation covers, as 1-based paragraph and
// word numbers of its first and last word, the numbering of TextIndex.
// Ranges order field by field: pbegin, wbegin, pend, wend.
#pragma once

#include <QtGlobal>

#include <tuple>

class TextIndex;

struct AnnotationRange
{
    int pbegin = 0;
    int wbegin = 0;
    int pend = 0;
    int wend = 0;

    bool operator<(const AnnotationRange &other) const
    {
        return std::tie(pbegin, wbegin, pend, wend) < std::tie(other.pbegin, other.wbegin, other.pend, other.wend);
    }
    bool operator==(const AnnotationRange &other) const
    {
        return std::tie(pbegin, wbegin, pend, wend) == std::tie(other.pbegin, other.wbegin, other.pend, other.wend);
    }
};

// Writes to `range` the words that the characters from `selectionStart` to
// `selectionEnd` (exclusive) touch: the start maps to the word it lies in or,
// in white space, to the following word; the end to the word its last
// character lies in or, in white space, to the preceding word. Returns false,
// writing nothing, iff the selection holds no character of a word (white
// space only, or empty).
bool rangeOfSelection(const TextIndex &index, int selectionStart, int selectionEnd, AnnotationRange *range);
