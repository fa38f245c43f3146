// SearchResultItem: the "Item" cell of one row of the search results. It
// creates the row's other three cells (language, property, value), so the
// four cells of a row always belong to one hit, and remembers the hit's
// object by its dynamic id, not by its tree item, which may be deleted
// while the row lives.
//
// Ownership: the table takes the four cells when they are placed; the
// creator places all four at once.
#pragma once

#include <QTableWidgetItem>

struct SearchHit;

namespace spec {
struct KeyDecl;
} // namespace spec

class SearchResultItem : public QTableWidgetItem
{
public:
    // The cells of `hit`, this one showing `itemLabel`; none is editable.
    // Throws SpecException "no such value for enum" for a language other
    // than 0 and 1.
    SearchResultItem(const QString &itemLabel, const SearchHit &hit);

    const quint64 objectId;
    const spec::KeyDecl *const objectDecl;
    const int language;
    QTableWidgetItem *const languageItem;
    QTableWidgetItem *const propertyItem;
    QTableWidgetItem *const valueItem;
};
