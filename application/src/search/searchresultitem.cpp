/*
 * Builds a result row from one hit: the object's cell is the item itself, and its constructor
 * allocates the three cells beside it.
 */
#include "search/searchresultitem.h"

#include "edition/languages.h"
#include "search/editionsearch.h"

namespace {

// Returns the identifier of `language`, shared by every row that shows it;
// throws as languageIdentifier.
QString languageText(int language)
{
    // The range is tested before the array is indexed, so -1 or 2 goes to languageIdentifier and
    // not past its end.
    static const QString identifiers[] = {languageIdentifier(0), languageIdentifier(1)};
    return language == 0 || language == 1 ? identifiers[language] : languageIdentifier(language);
}

QTableWidgetItem *readOnlyCell(QTableWidgetItem *cell)
{
    // Only the editable flag goes: the cell can still be selected and double-clicked.
    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    return cell;
}

} // namespace

SearchResultItem::SearchResultItem(const QString &itemLabel, const SearchHit &hit)
    : QTableWidgetItem(itemLabel), objectId(hit.objectId), objectDecl(hit.objectDecl), language(hit.language),
      languageItem(readOnlyCell(new QTableWidgetItem(languageText(hit.language)))),
      propertyItem(readOnlyCell(new QTableWidgetItem(hit.property))),
      valueItem(readOnlyCell(new QTableWidgetItem(hit.value)))
{
    readOnlyCell(this);
}
