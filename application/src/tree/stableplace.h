// Where a stable sort puts one element among others that are sorted already:
// after every other that sorts before it, before every other that sorts
// after it, and among the others that sort equal to it where it stood
// before. The tree's siblings and the completer's rows move one element at
// a time by it instead of sorting them all.
#pragma once

#include <QtGlobal>

// Returns the place, 0 to `count`, of the element among `count` sorted
// others. `position` is where it stands among them before the sort (0 is in
// front of all). `sortsBefore(i)` and `sortsAfter(i)` tell whether other i
// (0-based, in order) sorts before or after the element.
template <typename SortsBefore, typename SortsAfter>
int stablePlace(int count, int position, SortsBefore sortsBefore, SortsAfter sortsAfter)
{
    // The first other for which `ahead` is false; `ahead` holds for a prefix.
    const auto firstNot = [count](const auto &ahead) {
        int low = 0;
        int high = count;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (ahead(middle))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    const int first = firstNot(sortsBefore);
    const int last = firstNot([&sortsAfter](int index) { return !sortsAfter(index); });
    return qBound(first, position, last);
}
