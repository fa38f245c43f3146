// CategoryAnnotations: the annotations of one category of a letter, kept in
// step with the records of the letter's content value.
//
// Invariants: `items()` holds one item per record of the category that
// existed when this was built or last reloaded or was added here since, in
// range order, with equal ranges in the order they arrived (a stable sort);
// an item and its record share the id, and every change made here goes to
// every record with that id, so the records may be re-sorted (as saving
// does) without breaking the match. Another form of the letter changes the
// same records; reload() takes them afresh. Positions are valid only until
// the next change or reload.
#pragma once

#include "annotations/commentitem.h"

#include <QVector>

namespace spec {
namespace v1_0 {
namespace anon_value {
class value_TextAnnotated;
} // namespace anon_value
} // namespace v1_0
} // namespace spec

class CategoryAnnotations
{
public:
    using Content = spec::v1_0::anon_value::value_TextAnnotated;

    // Takes the records whose type is `category` (the annotated-type
    // position + 1). REQUIRES: `content` outlives this object.
    CategoryAnnotations(Content *content, int category);

    int category() const { return categoryNumber; }
    int count() const { return list.size(); }
    bool isValidIndex(int index) const { return index >= 0 && index < list.size(); }
    // REQUIRES: isValidIndex(index).
    const CommentItem &at(int index) const { return list.at(index); }
    const QVector<CommentItem> &items() const { return list; }
    // Returns the position of the annotation with `id`, -1 when there is none.
    int indexOf(quint32 id) const;

    // Takes the category's records afresh, as the constructor does, for
    // records another form added, moved, re-optioned or removed. Returns true
    // iff the items changed (in number, order, range, option or id).
    bool reload();

    // Appends a record of this category with `range`, no punctuation option
    // and `id` to the end of the content's list and returns the position of
    // its new item.
    int add(const AnnotationRange &range, quint32 id);
    // Moves the annotation at `index` (and every record with its id) to
    // `range`, keeping id, type and option. Returns its new position, -1 for
    // an invalid index; `recordsChanged` receives the number of records moved.
    int changeRange(int index, const AnnotationRange &range, int *recordsChanged);
    // Gives the annotation at `index` and every record with its id the
    // option `punc`. Returns the number of records changed (0 for an invalid
    // index).
    int setPunc(int index, quint8 punc);
    // Removes the annotation at `index`: its item and the first record with
    // its id. Returns false iff the index is invalid or no record has the id
    // (another form deleted it); nothing changes then.
    bool remove(int index);

private:
    // Returns the items of the records of `category` in `content`, sorted.
    static QVector<CommentItem> itemsOf(const Content *content, int category);
    void sort();
    // Returns the position of the item with `id` and `range`, -1 when none.
    int find(quint32 id, const AnnotationRange &range) const;

    Content *content;
    int categoryNumber;
    QVector<CommentItem> list;
};
