// How the roots, groups and books fill themselves: one walk over the keys of
// the store that start with a prefix, each holding an object reference, in
// key order, then one sort of the builder's children. A walk that fails
// ends in a modal warning box and leaves what it built so far, unsorted.
#pragma once

#include "enums_v1_0.h"
#include "keyeditor.h"
#include "keys_v1_0.h"
#include "spec_v1_0.h"

#include <QByteArray>
#include <QString>

#include <functional>

class BaseItem;

// How a builder orders its children: by their labels in the collator's
// order (BaseItem::operator<, the objects), or by the items' own operator<
// (books and letters, by number).
enum class ChildOrder { ByLabel, ByItems };

// Hands the key and object id of every key starting with `prefix` to
// `create`, which returns a new item of no parent, then sorts these items
// once in `order` and appends them to `builder`'s children. Any Exception
// on the way (a value that is no object reference, a key an item refuses)
// ends the walk: a warning box titled `errorTitle` shows `errorText` and the
// message, and the items made so far join `builder` in key order, marked
// unsorted (siblingorder.h).
// Returns true iff the walk completed.
bool fillFromStore(BaseItem *builder, const QByteArray &prefix, ChildOrder order, const QString &errorTitle,
                   const QString &errorText, const std::function<BaseItem *(const QByteArray &key, quint64 id)> &create);
