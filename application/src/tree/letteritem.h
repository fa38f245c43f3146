// LetterItem: one letter of a book, labelled "Epistula " and its number.
// Letters order by number, not by label; the number is also the item's
// Qt::UserRole data (an unsigned 32-bit integer). A letter has no completer
// row and no children.
#pragma once

#include "tree/baseitem.h"
#include "tree/dataitem.h"
#include "tree/parentitem.h"

class LetterItem : public BaseItem, public ParentItem, public DataItem
{
public:
    // Throws KeyException "field does not belong to current key" when `key`
    // is no text-letter key.
    LetterItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id);

    bool operator<(const QTreeWidgetItem &other) const override;
    void contextMenu(const QPoint &globalPos) override;
    void createChild() override;
};

// Returns the label `item` is known by outside the tree: a letter's with its
// book's before it ("Liber II, Epistula 7"), any other item's own.
QString itemTitle(const QTreeWidgetItem *item);
