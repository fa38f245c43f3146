/*
 * Lists the stored persons under one root and lets the user add more. Construction fills the root
 * in one walk, while the menu leads to a dialog that adds one person. Both paths take the same
 * class prefix.
 */
#include "tree/personrootitem.h"

#include "tree/personitem.h"
#include "tree/storewalk.h"
#include "tree/treeediting.h"

PersonRootItem::PersonRootItem(EditorContext *context, QTreeWidgetItem *parent)
    : BaseItem(context, parent), ParentItem(context, parent)
{
    setText(0, QStringLiteral("Persons"));
    fillFromStore(this, spec::v1_0::declPrefix(&spec::v1_0::keyDecl_PersonClass), ChildOrder::ByLabel, QStringLiteral("Error"),
                  QStringLiteral("Error loading persons: "), [this](const QByteArray &key, quint64 id) -> BaseItem * {
                      // No parent yet: fillFromStore adds the sorted items together.
                      return new PersonItem(this->context, nullptr, key, id, true);
                  });
}

void PersonRootItem::contextMenu(const QPoint &globalPos)
{
    if (treeediting::execMenu(globalPos, {QStringLiteral("Add Person")}) == 0)
        createChild();
}

void PersonRootItem::createChild()
{
    // Passing `this` appends the item as last child, the one addObject then moves into place.
    treeediting::addObject(this, QStringLiteral("Add Person"), QStringLiteral("Person"),
                           spec::v1_0::declPrefix(&spec::v1_0::keyDecl_PersonClass), &spec::v1_0::keyDecl_PersonClass,
                           [this](const QByteArray &key, quint64 id) { new PersonItem(context, this, key, id, false); });
}
