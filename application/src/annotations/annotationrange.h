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

// Returns false iff `index` holds no words. Otherwise writes to `range` the
// words of the selection from `selectionStart` to `selectionEnd`: each end
// maps to the first word that ends at or after it, or to the last word.
bool rangeOfSelection(const TextIndex &index, int selectionStart, int selectionEnd, AnnotationRange *range);
