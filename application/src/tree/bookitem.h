// BookItem: one book of letters, labelled "Liber " and its number in Roman
// numerals, holding its letters ordered by number. Books order among
// themselves by number, not by label. The number is also the item's
// Qt::UserRole data (an unsigned 32-bit integer).
#pragma once

#include "tree/baseitem.h"
#include "tree/parentitem.h"

#include <QByteArray>
#include <QString>

class BookItem : public BaseItem, public ParentItem
{
public:
    // Throws KeyException "field does not belong to current key" when `key`
    // is no text-book key. Fills itself with the book's letters; a failure
    // there is reported in a message box and the book is kept.
    BookItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id);

    bool operator<(const QTreeWidgetItem &other) const override;
    void contextMenu(const QPoint &globalPos) override;
    // Asks for a new letter and adds it; a refused letter is asked for again,
    // its number and text as typed, until it is added or the user cancels.
    void createChild() override;

    // Returns the Roman numeral of `number`: thousands as "M"s, then the
    // hundreds, tens and units digits; empty for 0 and below.
    static QString romanNumeral(qint32 number);

    QByteArray key;
    quint64 id;
};
