/*
 * Keeps a sorted list of items beside the content's records, of which it takes those of one type.
 * Changes find records by id and items by position, and write both. A new or moved range calls for
 * a fresh sort, after which the item is looked up again to report where it landed. Reloading
 * builds a second list and swaps it in only when it differs.
 */
#include "annotations/categoryannotations.h"

#include "values_v1_0.h"

#include <algorithm>

using spec::v1_0::anon_value::Annotation;

namespace {

AnnotationRange rangeOf(const Annotation &record)
{
    return AnnotationRange{int(record.pbegin), int(record.wbegin), int(record.pend), int(record.wend)};
}

void setRange(Annotation &record, const AnnotationRange &range)
{
    record.pbegin = quint32(range.pbegin);
    record.wbegin = quint32(range.wbegin);
    record.pend = quint32(range.pend);
    record.wend = quint32(range.wend);
}

// Applies `change` to every record of `content` with `id`; returns how many.
template <typename Change>
int changeRecords(CategoryAnnotations::Content *content, quint32 id, Change change)
{
    // The loop runs on after a match, because several records may carry the same id.
    int changed = 0;
    for (Annotation &record : content->comments) {
        if (record.id == id) {
            change(record);
            ++changed;
        }
    }
    return changed;
}

// Returns true iff `a` and `b` are copies of the same record.
bool isSameItem(const CommentItem &a, const CommentItem &b)
{
    // Compares all three fields, since the item's own ordering looks at the range alone and would
    // miss a changed option.
    return a.range == b.range && a.punc == b.punc && a.id == b.id;
}

} // namespace

CategoryAnnotations::CategoryAnnotations(Content *content, int category)
    : content(content), categoryNumber(category), list(itemsOf(content, category))
{
}

QVector<CommentItem> CategoryAnnotations::itemsOf(const Content *content, int category)
{
    QVector<CommentItem> items;
    for (const Annotation &record : content->comments) {
        if (record.type == category)
            items.append(CommentItem{rangeOf(record), record.punc, record.id});
    }
    // Stability keeps equal ranges in record order, so an unchanged content yields the same list
    // and reload reports no change.
    std::stable_sort(items.begin(), items.end());
    return items;
}

bool CategoryAnnotations::reload()
{
    QVector<CommentItem> fresh = itemsOf(content, categoryNumber);
    // The form with four iterators also returns false when the lengths differ.
    if (std::equal(fresh.cbegin(), fresh.cend(), list.cbegin(), list.cend(), isSameItem))
        return false;
    list = std::move(fresh);
    return true;
}

int CategoryAnnotations::indexOf(quint32 id) const
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id)
            return i;
    }
    return -1;
}

int CategoryAnnotations::add(const AnnotationRange &range, quint32 id)
{
    Annotation record;
    setRange(record, range);
    record.type = quint8(categoryNumber);
    record.id = id;
    content->comments.append(record);
    list.append(CommentItem{range, 0, id});
    sort();
    // Sorting may have moved the item: a range starting in paragraph 1, appended behind one in
    // paragraph 2, ends up at position 0.
    return find(id, range);
}

int CategoryAnnotations::changeRange(int index, const AnnotationRange &range, int *recordsChanged)
{
    *recordsChanged = 0;
    if (!isValidIndex(index))
        return -1;
    // Taken before the sort, after which `index` may point to another item.
    const quint32 id = list.at(index).id;
    *recordsChanged = changeRecords(content, id, [&range](Annotation &record) { setRange(record, range); });
    list[index].range = range;
    sort();
    return find(id, range);
}

int CategoryAnnotations::setPunc(int index, quint8 punc)
{
    if (!isValidIndex(index))
        return 0;
    // No sort follows, as the option plays no part in the order and positions stay valid.
    CommentItem &item = list[index];
    item.punc = punc;
    return changeRecords(content, item.id, [punc](Annotation &record) { record.punc = punc; });
}

bool CategoryAnnotations::remove(int index)
{
    if (!isValidIndex(index))
        return false;
    const quint32 id = list.at(index).id;
    // The record is sought before the item is touched, so a missing record leaves the list as it
    // was.
    const auto record = std::find_if(content->comments.begin(), content->comments.end(),
                                     [id](const Annotation &r) { return r.id == id; });
    if (record == content->comments.end())
        return false;
    content->comments.erase(record);
    // Taking one item out keeps the rest in order, but each later position drops by one.
    list.remove(index);
    return true;
}

void CategoryAnnotations::sort()
{
    std::stable_sort(list.begin(), list.end());
}

int CategoryAnnotations::find(quint32 id, const AnnotationRange &range) const
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id && list.at(i).range == range)
            return i;
    }
    return -1;
}
