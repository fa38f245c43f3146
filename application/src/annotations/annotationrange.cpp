#include "annotations/annotationrange.h"

#include "textindex.h"

#include <algorithm>

bool rangeOfSelection(const TextIndex &index, int selectionStart, int selectionEnd, AnnotationRange *range)
{
    using Word = TextIndex::Word;
    const QVector<Word> &words = index.words();
    if (selectionStart >= selectionEnd)
        return false;
    // Words stand in text order, their starts and ends both increasing.
    const auto first = std::upper_bound(words.cbegin(), words.cend(), selectionStart,
                                        [](int position, const Word &w) { return position < w.end; });
    const auto pastLast = std::lower_bound(words.cbegin(), words.cend(), selectionEnd,
                                           [](const Word &w, int position) { return w.start < position; });
    // Only white space between the two ends: the first word ending after the
    // start comes after the last word starting before the end.
    if (first >= pastLast)
        return false;
    const Word &last = *(pastLast - 1);
    *range = AnnotationRange{first->paragraph, first->word, last.paragraph, last.word};
    return true;
}
