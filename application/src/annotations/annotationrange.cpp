#include "annotationrange.h"

#include "textindex.h"

bool rangeOfSelection(const TextIndex &index, int selectionStart, int selectionEnd, AnnotationRange *range)
{
    AnnotationRange words;
    if (!index.wordAt(selectionStart, &words.pbegin, &words.wbegin)
        || !index.wordAt(selectionEnd, &words.pend, &words.wend))
        return false;
    *range = words;
    return true;
}
