#include "personrootitem.h"

#include "personitem.h"
#include "storewalk.h"

PersonRootItem::PersonRootItem(EditorContext *context, QTreeWidgetItem *parent)
    : BaseItem(context, parent), ParentItem(context, parent)
{
    setText(0, QStringLiteral("Persons"));
    fillFromStore(this, declPrefix(&spec::v1_0::keyDecl_PersonClass), QStringLiteral("Error"),
                  QStringLiteral("Error loading persons: "), [this](const QByteArray &key, quint64 id) {
                      new PersonItem(this->context, this, key, id, true);
                  });
}

void PersonRootItem::contextMenu(const QPoint &)
{
    // Adding objects comes with the tree's editing menus.
}

void PersonRootItem::createChild()
{
}
